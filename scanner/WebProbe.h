#pragma once
// The web step of a probe: one GET of "/" over HTTP or HTTPS, read far enough to tell what the
// device is (its status, Server header, login realm, redirect target and page title). Nothing is
// sent but the request: no cookies, no credentials, and a redirect is reported, never followed.
// HTTPS does not check the certificate: a device's own self-signed one is the common case, and we
// only read what the device says about itself.

#include "scanner/DeviceFacts.h"
#include "scanner/HttpHead.h"
#include "scanner/ReadState.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class ProbeContext;

namespace WebProbe {

// The most bytes read of one answer, head and body together.
inline constexpr qsizetype MaxReadBytes = 64 * 1024;

// GET / of `address` (host byte order) at `port`, its Host header the dotted quad. Takes one count
// of "TCPSema" and skips the step (Answered false) when none comes in time. Takes at most
// `timeoutMs` in all and reads at most MaxReadBytes. Answered is false when no well-formed head
// came; a head that came is reported even when the body was cut short.
WebFacts Run(std::uint32_t address, std::uint16_t port, HttpHead::Scheme scheme, int timeoutMs,
             const ProbeContext& context);

// How far the answer read so far goes: Complete once the head is there and either the status
// carries no body (1xx, 204, 304), the body's title has come, HttpHead::TitleScanBytes of body
// have come, or as much body as the Content-Length says (for a server that keeps the connection
// open). Malformed when the bytes cannot start a well-formed head.
ReadState AnswerState(QByteArrayView bytes);

// The device record's one-line summary: the server, the title and the realm joined by " - ",
// empty ones left out ("lighttpd/1.4.59 - Router Login"); "" when the server did not answer.
QString Summary(const WebFacts& web);

} // namespace WebProbe
