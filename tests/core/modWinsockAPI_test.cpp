/*
 * Tests the socket wrappers. WinsockErrorText maps error codes to texts. OpenSocket reports a bad
 * mode through the scripted shell's messages and returns 0. Two UDP sockets on loopback carry
 * datagrams from one to the other through SendDatagram, SocketReadable and ReceiveDatagram.
 * ScriptedShell records each message the code would show, so the tests read them from it.
 */
#include "core/modWinsockAPI.h"

#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace modWinsockAPI;

namespace {

TEST(modWinsockAPI, SocketErrorTexts)
{
    struct Case {
        int Code;
        const char* Text;
    } const cases[] = {
        {10004, "Interrupted function call."},
        {10035, "Resource temporarily unavailable."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10093, "Successful WSAStartup not yet performed."},
        {11001, "Host not found."},
        {11004, "Valid name, no data record of requested type."},
        {10059, "Unknown error."},
        {10062, "Unknown error."},
        {10063, "Unknown error."},
        {0, "Unknown error."},
        {-1, "Unknown error."},
    };
    // Codes next to known ones, zero and negative codes fall back to "Unknown error."; the loop
    // pins at 44 how many codes from 10000 to 11010 have a text of their own.
    for (const Case& c : cases)
        EXPECT_EQ(WinsockErrorText(c.Code), QString::fromLatin1(c.Text)) << c.Code;
    int known = 0;
    for (int code = 10000; code <= 11010; ++code)
        known += WinsockErrorText(code) != QLatin1String("Unknown error.");
    EXPECT_EQ(known, 44);
}

TEST(modWinsockAPI, AnUnknownModeShowsBothMessagesAndGivesNoSocket)
{
    ScriptedShell shell;
    // Mode 3 is not a valid mode: OpenSocket shows two messages, the second joining a system error
    // number with its text, and returns 0.
    EXPECT_EQ(OpenSocket(3), 0);
    ASSERT_EQ(shell.Messages.size(), 2);
    EXPECT_EQ(shell.Messages[0].Text, QStringLiteral("Invalid socket mode requested"));
    EXPECT_EQ(shell.Messages[1].Text, QStringLiteral("22 Socket: Invalid argument"));
}

TEST(modWinsockAPI, DatagramsGoOutAndComeBackWithTheirSender)
{
    ScriptedShell shell;
    int a = OpenSocket(SocketModeUdp);
    int b = OpenSocket(SocketModeUdp);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_TRUE(shell.Messages.empty());
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // b is bound to port 0 on loopback, so the system picks a free port, which getsockname then
    // reads back.
    ASSERT_EQ(bind(b, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    getsockname(b, reinterpret_cast<sockaddr*>(&at), &length);
    const quint16 port = ntohs(at.sin_port);

    QByteArray bytes("untouched");
    int received = 123;
    // With nothing waiting, ReceiveDatagram returns 0 and leaves both the buffer and the count
    // untouched.
    EXPECT_FALSE(SocketReadable(b));
    EXPECT_EQ(ReceiveDatagram(b, bytes, received), 0);
    EXPECT_EQ(bytes, QByteArray("untouched"));
    EXPECT_EQ(received, 123);

    // The payload holds a nul and a 0xff byte, so the check shows that the bytes pass through
    // unchanged rather than as text.
    const QByteArray payload("\x00\x01binary\xff", 9);
    ASSERT_TRUE(SendDatagram(a, QStringLiteral("127.0.0.1"), port, payload));
    EXPECT_TRUE(SocketReadable(b));
    QString from;
    quint16 fromPort = 0;
    EXPECT_EQ(ReceiveDatagram(b, bytes, received, &from, &fromPort), 9);
    EXPECT_EQ(bytes, payload);
    EXPECT_EQ(received, 9);
    EXPECT_EQ(from, QStringLiteral("127.0.0.1"));
    EXPECT_NE(fromPort, 0);

    // An empty datagram reads as a failed receive that still names its sender.
    ASSERT_TRUE(SendDatagram(a, QStringLiteral("127.0.0.1"), port, QByteArray()));
    from.clear();
    EXPECT_EQ(ReceiveDatagram(b, bytes, received, &from), -1);
    EXPECT_EQ(received, -1);
    EXPECT_EQ(from, QStringLiteral("127.0.0.1"));
    // The failed receive leaves the buffer holding the earlier datagram.
    EXPECT_EQ(bytes, payload);

    EXPECT_FALSE(SendDatagram(0, QStringLiteral("127.0.0.1"), port, payload));
    EXPECT_FALSE(SendDatagram(a, QStringLiteral("127.0.0"), port, payload));
    EXPECT_FALSE(SendDatagram(a, QStringLiteral("localhost"), port, payload));
    // CloseSocket sets its argument to 0, after which SocketReadable reports false.
    CloseSocket(a);
    CloseSocket(b);
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(SocketReadable(a));
}

TEST(modWinsockAPI, TextFromABytePointer)
{
    // A null pointer gives the null QString.
    EXPECT_EQ(StrFromAnsiPtr(nullptr), QString());
    EXPECT_EQ(StrFromAnsiPtr("abc"), QStringLiteral("abc"));
}

} // namespace
