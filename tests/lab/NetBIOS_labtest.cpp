// The node-status query against the lab's NetBIOS responder on 198.51.100.20 (host LABHOST20 in
// workgroup LABGROUP), and against a lab host that runs none.

#include "core/NodeStatusQuery.h"
#include "core/modWinsockAPI.h"

#include "support/Lab.h"

#include <gtest/gtest.h>

namespace {

constexpr char ResponderHost[] = "198.51.100.20";
constexpr char HostWithoutResponder[] = "198.51.100.21";

// Each test gets a fresh UDP socket, opened only after the lab check passes and closed in
// TearDown; a socket number of 0 or below fails the setup.
class NetBIOSLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUARVELIN_REQUIRE_LAB();
        Socket = modWinsockAPI::OpenSocket(modWinsockAPI::SocketModeUdp);
        ASSERT_GT(Socket, 0);
    }
    void TearDown() override { modWinsockAPI::CloseSocket(Socket); }
    int Socket = 0;
};

TEST_F(NetBIOSLab, TheResponderNamesItsComputerWorkgroupAndHardwareAddress)
{
    const NodeStatusQuery::Result r = NodeStatusQuery::QueryLocalNodeStatus(Socket, QString::fromLatin1(ResponderHost), 0);
    // This is an assert, so the name checks below never run on a query that got no reply.
    ASSERT_TRUE(r.Answered) << "no node-status reply from " << ResponderHost;
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Computer, QStringLiteral("LABHOST20"));
    EXPECT_EQ(r.Group, QStringLiteral("LABGROUP"));
    // 17 characters hold six two-digit hex pairs and five separators; the address must also differ
    // from the all-zero one.
    EXPECT_EQ(r.Mac.size(), 17);
    EXPECT_NE(r.Mac, QString::fromLatin1(NodeStatusQuery::ZeroMac));
}

TEST_F(NetBIOSLab, AHostWithoutResponderGivesNoAnswerAfterItsAttempts)
{
    const NodeStatusQuery::Result r =
        NodeStatusQuery::QueryLocalNodeStatus(Socket, QString::fromLatin1(HostWithoutResponder), 1);
    // With no responder, no reply arrives, so the computer name stays empty.
    EXPECT_FALSE(r.Answered);
    EXPECT_TRUE(r.Computer.isEmpty());
}

} // namespace
