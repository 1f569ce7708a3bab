// Conversations with the lab's services: sshd's banner, the web server's head, and the hostile
// host's endless headers and silent port, which cost no more than the time-out and the limit.

#include "scanner/TcpExchange.h"

#include "scanner/HttpHead.h"
#include "scanner/ProbeContext.h"
#include "scanner/SshBanner.h"
#include "support/Lab.h"

#include <gtest/gtest.h>

namespace {

// Adapts SshBanner::Read to the state-only callback that TcpExchange::Exchange takes, so the
// exchange can tell when to stop reading; the parsed fields are dropped here, and the tests read
// them again from Result.Bytes.
ReadState BannerState(QByteArrayView bytes)
{
    return SshBanner::Read(bytes).State;
}

// Does the same for an HTTP response head, so the web exchanges stop once HttpHead::ReadResponse
// no longer reports the head as incomplete.
ReadState HeadState(QByteArrayView bytes)
{
    return HttpHead::ReadResponse(bytes).State;
}

QByteArray PageRequest(int host)
{
    const QString address = QStringLiteral("198.51.100.%1").arg(host);
    // A GET for that address on port 80; if BuildRequest returns no value, an empty byte array is
    // passed on.
    return HttpHead::BuildRequest(HttpHead::Method::Get, HttpHead::Scheme::Http, address, 80).value_or(QByteArray());
}

TEST(TcpExchangeLab, TheWebServerAnswersWithItsPageHead)
{
    QUARVELIN_REQUIRE_LAB();
    // Reads at most 64 KiB with a 20000 ms time-out, which leaves room for the lab's web server to
    // send its whole head.
    const TcpExchange::Result web = TcpExchange::Exchange(Lab::Net(Lab::WebHost), 80, PageRequest(Lab::WebHost),
                                                          HeadState, 64 * 1024, 20000, ProbeContext(nullptr, 60000));
    EXPECT_EQ(web.Kind, TcpExchange::Outcome::Answered);
    EXPECT_EQ(HttpHead::ReadResponse(web.Bytes).StatusCode, 200);
}

TEST(TcpExchangeLab, SshdSendsItsBanner)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Sshd);
    // No request is passed, because the SSH server speaks first; the limit is 4096 bytes.
    const TcpExchange::Result ssh = TcpExchange::Exchange(Lab::Net(Lab::SshHost), 22, QByteArray(), BannerState, 4096,
                                                          20000, ProbeContext(nullptr, 60000));
    EXPECT_EQ(ssh.Kind, TcpExchange::Outcome::Answered);
    EXPECT_TRUE(SshBanner::Read(ssh.Bytes).SoftwareVersion.startsWith(QStringLiteral("OpenSSH")));
}

TEST(TcpExchangeLab, HostileServicesCostOnlyTheTimeOutAndTheLimit)
{
    QUARVELIN_REQUIRE_LAB();
    // The hostile port 80 sends headers without end, so the exchange cannot be Answered, and the
    // bytes kept must stay within the 64 KiB limit.
    const TcpExchange::Result endless =
        TcpExchange::Exchange(Lab::Net(Lab::HostileHost), 80, PageRequest(Lab::HostileHost), HeadState, 64 * 1024, 1500,
                              ProbeContext(nullptr, 5000));
    EXPECT_NE(endless.Kind, TcpExchange::Outcome::Answered);
    EXPECT_LE(endless.Bytes.size(), 64 * 1024);
    // The silent port gets only 300 ms, and a connection that never speaks must come back Silent
    // with nothing read.
    const TcpExchange::Result silent = TcpExchange::Exchange(Lab::Net(Lab::HostileHost), 22, QByteArray(), BannerState,
                                                             4096, 300, ProbeContext(nullptr, 5000));
    EXPECT_EQ(silent.Kind, TcpExchange::Outcome::Silent);
    EXPECT_TRUE(silent.Bytes.isEmpty());
}

} // namespace
