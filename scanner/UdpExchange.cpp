#include "scanner/UdpExchange.h"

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

namespace UdpExchange {

Result Exchange(std::uint32_t address, std::uint16_t port, const QByteArray& question,
                const std::function<bool(QByteArrayView)>& accept, int timeoutMs, const ProbeContext& context)
{
    return Exchange(address, port, QList<QByteArray>{question}, accept, timeoutMs, context);
}

Result Exchange(std::uint32_t address, std::uint16_t port, const QList<QByteArray>& questions,
                const std::function<bool(QByteArrayView)>& accept, int timeoutMs, const ProbeContext& context)
{
    Result result;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return result;
    const auto closeFd = [fd] { ::close(fd); };
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    for (qsizetype i = 0; sent && i < questions.size(); ++i)
        sent = ::send(fd, questions[i].constData(), std::size_t(questions[i].size()), MSG_NOSIGNAL) >= 0;
    if (!sent) {
        result.Kind = KindOfSocketError<Outcome>(errno);
        closeFd();
        return result;
    }
    const std::int64_t until = Clock::Current().NowMs() + context.Bounded(timeoutMs);
    QByteArray buffer(MaxDatagram, Qt::Uninitialized);
    while (true) {
        const std::int64_t left = std::max<std::int64_t>(0, until - Clock::Current().NowMs());
        const ProbeContext::WaitResult waited = context.WaitFd(fd, POLLIN, left);
        if (waited == ProbeContext::WaitResult::Aborted || (waited != ProbeContext::WaitResult::Ready && context.Stopped())) {
            result.Kind = Outcome::Stopped;
            break;
        }
        if (waited != ProbeContext::WaitResult::Ready)
            break;
        const ssize_t n = ::recv(fd, buffer.data(), std::size_t(buffer.size()), 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            result.Kind = KindOfSocketError<Outcome>(errno);
            break;
        }
        const QByteArrayView datagram(buffer.constData(), n);
        if (accept(datagram)) {
            result.Kind = Outcome::Answered;
            result.Answer = datagram.toByteArray();
            break;
        }
    }
    closeFd();
    return result;
}

} // namespace UdpExchange
