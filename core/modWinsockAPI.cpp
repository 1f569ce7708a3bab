/*
 * Opens, polls, reads, writes and closes IPv4 sockets through the POSIX calls, and looks up the
 * classic socket error texts. Every handle uses 0 for "no socket". OpenSocket makes sure of this
 * by moving a descriptor that lands on 0, and the other calls check for a handle of 0 or below
 * before using it. ReceiveDatagram first asks SocketReadable and then reads with MSG_DONTWAIT, so
 * it never waits. OpenSocket reports its failures to the user through the shell's message box.
 */
#include "core/modWinsockAPI.h"

#include "core/FormatErrMsg.h"
#include "core/IP_Addresses.h"
#include "core/Shell.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


namespace modWinsockAPI {

namespace {

// One row of the error text table: a classic socket error number and its fixed description.
struct SocketErrorEntry {
    int Code;
    const char* Text;
};

// The classic socket error numbers and their descriptions.
constexpr SocketErrorEntry SocketErrorTexts[] = {
    {10004, "Interrupted function call."},
    {10013, "Permission denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on nonsocket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "Winsock.dll version out of range."},
    {10093, "Successful WSAStartup not yet performed."},
    {10101, "Graceful shutdown in progress."},
    {10107, "System call failure."},
    {10109, "Class type not found."},
    {11001, "Host not found."},
    {11002, "Nonauthoritative host not found."},
    {11003, "This is a nonrecoverable error."},
    {11004, "Valid name, no data record of requested type."},
};

// Shows the number together with the text FormatErrMsg gives for it, not the table text of
// WinsockErrorText.
void ShowSocketError(int code)
{
    Shell::Current().ShowMessage(QStringLiteral("%1 Socket: %2").arg(code).arg(FormatErrMsg::FormatErrMsg(code)),
                                 MessageIcon::None, MessageButtons::Ok);
}

} // namespace

int OpenSocket(int mode)
{
    // An unknown mode fails before any descriptor is made and shows two messages: the plain
    // notice, then EINVAL's error line.
    if (mode != SocketModeUdp && mode != SocketModeTcp) {
        Shell::Current().ShowMessage(QStringLiteral("Invalid socket mode requested"), MessageIcon::None,
                                     MessageButtons::Ok);
        ShowSocketError(EINVAL);
        return 0;
    }
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    int fd = mode == SocketModeUdp ? socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)
                                   : socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        ShowSocketError(errno);
        return 0;
    }
    // 0 means "no socket" to every caller, so a socket that landed on descriptor 0 (standard
    // input closed) moves to another number.
    if (fd == 0) {
        // F_DUPFD_CLOEXEC gives the lowest free descriptor of 1 or above and keeps close-on-exec
        // on the copy.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        // errno is saved first because close may overwrite it.
        const int error = errno;
        // Descriptor 0 is closed whether or not the copy worked, so it is never returned or left
        // open.
        close(fd);
        if (moved < 0) {
            ShowSocketError(error);
            return 0;
        }
        fd = moved;
    }
    return fd;
}

void CloseSocket(int& sock)
{
    // Standard input and negative values are never closed. The handle is reset to 0 in every case,
    // so a second call does nothing.
    if (sock > 0)
        close(sock);
    sock = 0;
}

bool SocketReadable(int sock)
{
    if (sock <= 0)
        return false;
    pollfd entry{sock, POLLIN, 0};
    // A timeout of 0 makes poll return at once: 1 when the entry has events (POLLIN, or
    // POLLERR/POLLHUP, which poll always reports), 0 when it has none, and -1 when poll itself
    // fails.
    const int ready = poll(&entry, 1, 0);
    // An error counts as readable: the receive that follows reports it.
    return ready != 0;
}

int ReceiveDatagram(int sock, QByteArray& bytes, int& length, QString* fromAddress, quint16* fromPort)
{
    if (!SocketReadable(sock))
        return 0;
    // Each call gets a fresh buffer of ReceiveSize bytes; recvfrom cuts a longer datagram to this
    // size.
    QByteArray buffer(ReceiveSize, Qt::Uninitialized);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t received;
    // The call is retried only when a signal interrupted it; MSG_DONTWAIT keeps each try from
    // blocking, even on a blocking socket.
    do {
        received = recvfrom(sock, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (received < 0 && errno == EINTR);
    // Poll reported readiness, but nothing was there to read; this counts as nothing waiting and
    // leaves bytes and length unchanged.
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    if (fromAddress) {
        char text[INET_ADDRSTRLEN] = {};
        // The sender is formatted only for a receive that did not fail (an empty datagram
        // included) from an IPv4 address; otherwise fromAddress becomes empty.
        const bool known = received >= 0 && from.sin_family == AF_INET && inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        *fromAddress = known ? QString::fromLatin1(text) : QString();
    }
    if (fromPort)
        *fromPort = received >= 0 && from.sin_family == AF_INET ? ntohs(from.sin_port) : 0;
    // An empty datagram carries nothing a caller could read; it counts as a failed receive.
    if (received <= 0) {
        length = -1;
        return -1;
    }
    // Cuts the buffer to the received size, so a 48-byte reply leaves a 48-byte array.
    buffer.truncate(qsizetype(received));
    bytes = buffer;
    length = int(received);
    return length;
}

bool SendDatagram(int sock, const QString& ipText, quint16 port, const QByteArray& bytes)
{
    if (sock <= 0)
        return false;
    // A text that ParseDottedQuad rejects sends nothing.
    const auto address = IP_Addresses::ParseDottedQuad(ipText);
    if (!address)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // ParseDottedQuad's result is treated as host order, and htonl turns it into the network order
    // the address field needs.
    to.sin_addr.s_addr = htonl(*address);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL keeps a failing send from raising SIGPIPE.
        sent = sendto(sock, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                      sizeof to);
    } while (sent < 0 && errno == EINTR);
    // A failed send (-1) and a partial one both give false; an empty array counts as sent when
    // sendto returns 0.
    return sent == bytes.size();
}

QString WinsockErrorText(int code)
{
    // A linear search in which the first matching entry wins; for example, 10061 gives "Connection
    // refused.".
    for (const SocketErrorEntry& entry : SocketErrorTexts) {
        if (entry.Code == code)
            return QString::fromLatin1(entry.Text);
    }
    return QStringLiteral("Unknown error.");
}

QString StrFromAnsiPtr(const char* text)
{
    // fromLocal8Bit decodes the bytes with the system's locale encoding.
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace modWinsockAPI
