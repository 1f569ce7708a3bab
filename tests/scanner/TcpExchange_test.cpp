// Short TCP conversations on loopback with services of the test's own: a banner that arrives in
// pieces, a service that never speaks, one that talks without end, a closed port, and a service
// that hangs up mid-answer.

#include "scanner/TcpExchange.h"

#include "scanner/ProbeContext.h"
#include "scanner/SshBanner.h"

#include "support/OneShotServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace {

ReadState BannerState(QByteArrayView bytes)
{
    return SshBanner::Read(bytes).State;
}

// The time-out only ends a conversation that has stopped; every conversation here that ends
// otherwise does so long before it, however busy the machine.
TcpExchange::Result Talk(std::uint16_t port, int timeoutMs = 30000, qsizetype maxBytes = 4096)
{
    return TcpExchange::Exchange(INADDR_LOOPBACK, port, QByteArray(), BannerState, maxBytes, timeoutMs,
                                 ProbeContext(nullptr, 60000));
}

// Keeps a connection open without a word until the other end hangs up (or a minute passes).
void StaySilent(int fd)
{
    pollfd hangUp{fd, POLLIN, 0};
    ::poll(&hangUp, 1, 60000);
}

TEST(TcpExchange, ABannerSentInPiecesIsReadWhole)
{
    OneShotServer server([](int fd) {
        ::send(fd, "SSH-2.0-Open", 12, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::send(fd, "SSH_9.2\r\n", 9, 0);
        StaySilent(fd);
    });
    const TcpExchange::Result r = Talk(server.Port);
    EXPECT_EQ(r.Kind, TcpExchange::Outcome::Answered);
    EXPECT_EQ(SshBanner::Read(r.Bytes).SoftwareVersion, QStringLiteral("OpenSSH_9.2"));
}

TEST(TcpExchange, ServicesThatNeverFinishCostAtMostTheTimeOutAndTheLimit)
{
    {
        OneShotServer quiet(StaySilent);
        EXPECT_EQ(Talk(quiet.Port, 100).Kind, TcpExchange::Outcome::Silent);
    }
    {
        // Printable lines without a banner, each within a banner line's length and ended, so the
        // limit comes before the lines a banner may follow: the limit ends the reading.
        OneShotServer chatty([](int fd) {
            const QByteArray line = QByteArray(99, 'a') + '\n';
            for (int i = 0; i < 200; ++i)
                if (::send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) < 0)
                    break;
        });
        const TcpExchange::Result r = Talk(chatty.Port, 30000, 1000);
        static_assert(1000 < 100 * (SshBanner::MaxLinesBefore + 1) && 100 < SshBanner::MaxLineBytes);
        EXPECT_EQ(r.Kind, TcpExchange::Outcome::TooLong);
        EXPECT_LE(r.Bytes.size(), 1000);
    }
    {
        OneShotServer hangsUp([](int fd) { ::send(fd, "SSH-2.0-Cut", 11, 0); });
        EXPECT_EQ(Talk(hangsUp.Port).Kind, TcpExchange::Outcome::Malformed);
    }
}

TEST(TcpExchange, AClosedPortRefuses)
{
    std::uint16_t port = 0;
    {
        OneShotServer gone([](int) {});
        port = gone.Port;
    }
    EXPECT_EQ(Talk(port).Kind, TcpExchange::Outcome::Refused);
}

} // namespace
