#pragma once
// The HTTP probe's request and the reader of what a web server sends back: the status, the headers
// that tell what a device is (Server, the realm of a login prompt, a redirect's Location) and the
// title of the page when a GET brought the start of the body. The reader takes the bytes received so far
// and says whether they are enough, so the probe reads until they are or a limit is hit.

#include "scanner/ReadState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace HttpHead {

// Limits on what a server may send before the head counts as malformed.
inline constexpr int MaxHeaderLines = 100;
inline constexpr qsizetype MaxLineBytes = 8 * 1024; // line end not counted
// The most characters kept of a header value and of the title.
inline constexpr qsizetype MaxFieldChars = 1024;
inline constexpr qsizetype MaxTitleChars = 256;
// How much of the body is searched for the title; a title must end within it.
inline constexpr qsizetype TitleScanBytes = 32 * 1024;

enum class Method { Head, Get };
enum class Scheme { Http, Https };

// The request for path on host ("HEAD / HTTP/1.1", a Host header, "Connection: close"). host is a
// strict dotted quad (IP_Addresses::ParseDottedQuad) or a host name: labels of 1 to 63 letters,
// digits, "-" or "_", not starting or ending with "-", 253 characters at most, the last label not
// all digits. The port is added to the Host header unless it is the scheme's own (80 or 443).
// path starts with "/" and holds only visible ASCII. nullopt when any of these is not so or the
// port is 0.
std::optional<QByteArray> BuildRequest(Method method, Scheme scheme, QStringView host, std::uint16_t port,
                                       QByteArrayView path = "/");

struct Response {
    // Complete once the head (status line, headers, blank line) is all there. Malformed as soon as
    // the bytes cannot start an HTTP response, a line is too long or broken, or there are too many
    // header lines; the other fields are then empty.
    ReadState State = ReadState::Incomplete;
    QString Version; // "1.1"
    int StatusCode = 0;
    // The texts below are made printable (PrintableText::Collapsed) and cut to MaxFieldChars,
    // header values from their first header (folded lines joined); "" when absent.
    QString Reason;
    QString Server;
    QString Location;
    // The realm of the first WWW-Authenticate challenge that has one ("Basic realm=\"Router\"").
    QString Realm;
    // The text of the body's first <title> element (tag names in any case), entities decoded
    // (&amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones), white space collapsed, at most
    // MaxTitleChars characters. "" when the body received so far has no whole title element.
    QString Title;
    // The bytes of the status line and headers, the blank line included: where the body begins.
    qsizetype HeadBytes = 0;
};

// Reads the response at the start of the bytes, which may stop anywhere.
Response ReadResponse(QByteArrayView bytes);

} // namespace HttpHead
