#pragma once
// The program's own small socket layer: one UDP socket for short request/reply exchanges, polled
// rather than waited on, so a caller decides how long it is willing to wait.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace modWinsockAPI {

enum SocketMode { SocketModeTcp = 1, SocketModeUdp = 2 };

// Every receive reads into a buffer of this size and trims it to the datagram's length.
constexpr int ReceiveSize = 65467;

// A new IPv4 socket (mode 2 UDP, mode 1 TCP), or 0 when none could be made. Handles are never 0
// on success, so 0 always means "no socket". A failure is shown in a message box
// ("<errno> Socket: <system text>"); an unknown mode first shows "Invalid socket mode requested".
int OpenSocket(int mode);

// Closes a socket from OpenSocket; handles of 0 or below are ignored. Sets the handle to 0.
void CloseSocket(int& sock);

// Whether a datagram (or an error) waits on the socket; never blocks.
bool SocketReadable(int sock);

// Receives one waiting datagram without blocking. 0: nothing waits (bytes and length unchanged);
// -1: the receive failed (length -1); otherwise the datagram's size, with bytes holding exactly
// the datagram. fromAddress and fromPort, when given, receive the sender ("a.b.c.d" and its port).
// An empty datagram counts as a failed receive; fromAddress then names its sender, while a failure
// of the socket itself leaves fromAddress "".
int ReceiveDatagram(int sock, QByteArray& bytes, int& length, QString* fromAddress = nullptr,
                    quint16* fromPort = nullptr);

// Sends bytes as one datagram to a dotted-quad IPv4 address and port. True when the system took
// the whole datagram; false for a socket of 0 or below, an address that is not a strict dotted quad
// (IP_Addresses::ParseDottedQuad), or a failed send.
bool SendDatagram(int sock, const QString& ipText, quint16 port, const QByteArray& bytes);

// The description of a socket error number of the classic 10004..11004 numbering
// (10061 "Connection refused."), as stored texts and peers quote them; "Unknown error." for others.
QString WinsockErrorText(int code);

// A NUL-terminated byte string as text; "" for a null pointer.
QString StrFromAnsiPtr(const char* text);

} // namespace modWinsockAPI
