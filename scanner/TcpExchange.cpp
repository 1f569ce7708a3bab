/*
 * Connects to a TCP service with a non-blocking socket, sends an optional request and reads until
 * a caller-supplied check says the answer is complete or malformed, all within one deadline. Every
 * wait goes through waitFor, which polls with the time left and marks the result Stopped on an
 * abort. The reason for an ending is kept in result.Kind and the bytes received in result.Bytes.
 */
#include "scanner/TcpExchange.h"

#include "core/Clock.h"
#include "scanner/ProbeContext.h"
#include "scanner/SocketError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace TcpExchange {

namespace {

// Owns the descriptor and closes it on every return path; copying is deleted so it is closed only
// once.
class Socket {
public:
    Socket() : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd;
};

} // namespace

Result Exchange(std::uint32_t address, std::uint16_t port, const QByteArray& request,
                const std::function<ReadState(QByteArrayView)>& answerState, qsizetype maxBytes, int timeoutMs,
                const ProbeContext& context)
{
    Result result;
    // One deadline covers connect, send and read, so a slow connect shortens the time left for
    // reading.
    const std::int64_t until = Clock::Current().NowMs() + context.Bounded(timeoutMs);
    const auto left = [until] { return std::max<std::int64_t>(0, until - Clock::Current().NowMs()); };
    // Returns true only when the descriptor is ready. A time-out returns false and leaves Kind as
    // it was, while an abort or stop sets Stopped.
    const auto waitFor = [&](int fd, short events) {
        const ProbeContext::WaitResult w = context.WaitFd(fd, events, left());
        if (w == ProbeContext::WaitResult::Aborted || context.Stopped())
            result.Kind = Outcome::Stopped;
        return w == ProbeContext::WaitResult::Ready;
    };

    Socket socket;
    if (socket.Fd < 0)
        return result;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (::connect(socket.Fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // A non-blocking connect normally returns EINPROGRESS. The outcome is then read from
        // SO_ERROR once the socket is writable, and KindOfSocketError maps a refusal to Refused.
        if (errno != EINPROGRESS) {
            result.Kind = KindOfSocketError<Outcome>(errno);
            return result;
        }
        if (!waitFor(socket.Fd, POLLOUT))
            return result;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            result.Kind = KindOfSocketError<Outcome>(error);
            return result;
        }
    }

    qsizetype sent = 0;
    // An empty request skips sending, which suits a service that speaks first. MSG_NOSIGNAL keeps
    // a peer that has closed from raising SIGPIPE.
    while (sent < request.size()) {
        const ssize_t n = ::send(socket.Fd, request.constData() + sent, std::size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(socket.Fd, POLLOUT))
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return result;
    }

    char buffer[4096];
    while (true) {
        // The check runs before every read, so each state is judged on the bytes so far, starting
        // with none.
        const ReadState state = answerState(result.Bytes);
        if (state == ReadState::Complete) {
            result.Kind = Outcome::Answered;
            return result;
        }
        if (state == ReadState::Malformed) {
            result.Kind = Outcome::Malformed;
            return result;
        }
        if (result.Bytes.size() >= maxBytes) {
            result.Kind = Outcome::TooLong;
            return result;
        }
        if (!waitFor(socket.Fd, POLLIN))
            return result;
        // room never lets Bytes grow past maxBytes, so once the limit is filled without a complete
        // answer the next turn ends with TooLong.
        const qsizetype room = std::min<qsizetype>(qsizetype(sizeof buffer), maxBytes - result.Bytes.size());
        const ssize_t n = ::recv(socket.Fd, buffer, std::size_t(room), 0);
        if (n > 0) {
            result.Bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // The service closed the connection (or broke it): an answer cut short, or none at all.
        if (answerState(result.Bytes) == ReadState::Complete)
            result.Kind = Outcome::Answered;
        else
            result.Kind = result.Bytes.isEmpty() ? Outcome::Silent : Outcome::Malformed;
        // A close after a complete answer still counts as Answered; no bytes at all give Silent,
        // and partial bytes give Malformed.
        return result;
    }
}

} // namespace TcpExchange
