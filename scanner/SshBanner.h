#pragma once
// The identification line an SSH server sends first: "SSH-<protocol>-<software> <comments>" ended
// by CR LF. A server may send other lines before it (a greeting, a "too many connections"), which
// are passed over; this reader takes the bytes received so far and says whether they hold the line.

#include "scanner/ReadState.h"

#include <QByteArrayView>
#include <QString>

namespace SshBanner {

// The longest line, its CR LF included, for the identification line and the lines before it.
inline constexpr qsizetype MaxLineBytes = 255;
// The most lines passed over before the identification line.
inline constexpr int MaxLinesBefore = 20;

struct Banner {
    // Complete once the identification line has ended. Malformed when it is not one (no
    // protocol or software version, a byte outside printable ASCII), a line is too long, or too
    // many other lines came first; the fields are then empty.
    ReadState State = ReadState::Incomplete;
    QString ProtocolVersion; // "2.0", "1.99"
    // Up to the first blank. Network devices often put a "-" here ("Cisco-1.25"), which is kept.
    QString SoftwareVersion;
    QString Comments; // after the first blank; "" when there is none
    // The bytes up to and including the identification line's line end: where the binary protocol
    // begins.
    qsizetype Length = 0;
};

// Reads the identification line from the start of what the server sent. A line may end in CR LF
// or a bare LF.
Banner Read(QByteArrayView bytes);

} // namespace SshBanner
