/*
 * Tests two layers of the node-status lookup: reading a computer name, workgroup, user and MAC
 * from a reply datagram, and running a whole query over real UDP sockets on loopback. The query
 * tests install a clock whose sleeps jump forward at once. On each sleep that clock lets a
 * scripted responder read every pending request and answer it, so retry timing is counted in clock
 * milliseconds instead of being waited out. The responder answers the Nth request with the Nth
 * script entry. It sends each datagram from whichever of its sockets the entry names, which lets a
 * test deliver replies from a wrong address or port.
 */
#include "core/NodeStatusQuery.h"

#include "core/Clock.h"
#include "core/RemoteNetBIOS.h"
#include "core/modWinsockAPI.h"

#include <QList>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace NodeStatusQuery;
using RemoteNetBIOS::NameEntry;
using RemoteNetBIOS::NodeStatusReply;

namespace {

constexpr quint8 Active = RemoteNetBIOS::NameFlagActive;
constexpr quint8 Group = RemoteNetBIOS::NameFlagGroup;

// Holds the computer's unique 00 name and a group 00 name, which is read as the workgroup. It also
// holds two 03 names; the second counts as the user only because the computer's own 03 entry comes
// before it.
const std::vector<NameEntry> Pc1Names = {
    {"PC1", 0x00, Active}, {"WORKGROUP", 0x00, Group | Active}, {"PC1", 0x20, Active},
    {"PC1", 0x03, Active}, {"ALICE", 0x03, Active},
};
const std::array<quint8, 6> Pc1Mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

TEST(NodeStatusQuery, PicksComputerGroupUserAndMacFromAReply)
{
    QString computer, mac, group, user;
    // The result is true because this reply is the one that supplied the computer name; all four
    // outputs start empty.
    EXPECT_TRUE(ParseNodeStatusNames(NodeStatusReply(0xA248, Pc1Names, Pc1Mac), computer, mac, group, user));
    EXPECT_EQ(computer, QStringLiteral("PC1"));
    EXPECT_EQ(group, QStringLiteral("WORKGROUP"));
    EXPECT_EQ(user, QStringLiteral("ALICE"));
    EXPECT_EQ(mac, QStringLiteral("00-1A-2B-3C-4D-5E"));

    // Names already known are kept; the result says whether this reply named the computer.
    QString computer2 = QStringLiteral("KNOWN"), mac2, group2 = QStringLiteral("G"), user2;
    EXPECT_FALSE(ParseNodeStatusNames(NodeStatusReply(0xA248, Pc1Names, Pc1Mac), computer2, mac2, group2, user2));
    EXPECT_EQ(computer2, QStringLiteral("KNOWN"));
    EXPECT_EQ(group2, QStringLiteral("G"));
    EXPECT_EQ(user2, QString()); // no 03 name of the computer itself precedes ALICE
}

TEST(NodeStatusQuery, ABlankMessengerNameBeforeTheComputerNameIsNotTheComputers)
{
    // Were the blank name taken for the computer's own, "PC1" 03 after it would read as a user.
    const std::vector<NameEntry> names = {
        {"", 0x03, Active}, {"PC1", 0x00, Active}, {"WORKGROUP", 0x00, Group | Active}, {"PC1", 0x03, Active}};
    QString computer, mac, group, user;
    EXPECT_TRUE(ParseNodeStatusNames(NodeStatusReply(0xA248, names, Pc1Mac), computer, mac, group, user));
    EXPECT_EQ(computer, QStringLiteral("PC1"));
    EXPECT_EQ(user, QString());
}

TEST(NodeStatusQuery, UnreadableAndShortDatagramsChangeNothing)
{
    QString computer = QStringLiteral("c"), mac = QStringLiteral("m"), group = QStringLiteral("g"), user = QStringLiteral("u");
    // A five-byte datagram, 62 bytes of 0x01 and a well-formed reply with an empty name table are
    // each refused, and the outputs keep their earlier values.
    for (const QByteArray& bytes : {QByteArray("abcde"), QByteArray(62, '\x01'), NodeStatusReply(1, {}, Pc1Mac)}) {
        EXPECT_FALSE(ParseNodeStatusNames(bytes, computer, mac, group, user));
        EXPECT_EQ(computer + mac + group + user, QStringLiteral("cmgu"));
    }
}

// A clock whose sleeps advance it at once and then let the test's responder answer, so a query
// runs its whole schedule in no real time.
class RespondingClock final : public Clock {
public:
    // Installing in the constructor and removing in the destructor ties the replacement clock to
    // this object's lifetime, so the object must outlive every query that sleeps on it.
    RespondingClock() { Clock::Install(this); }
    ~RespondingClock() override { Clock::Install(nullptr); }
    std::int64_t NowMs() const override { return Now; }
    void SleepMs(std::int64_t ms) override
    {
        // Time moves before the callback runs, so a responder or a stop check sees the clock as
        // the query will see it after the sleep.
        Now += ms;
        if (OnSleep)
            OnSleep();
    }
    std::int64_t Now = 0;
    std::function<void()> OnSleep;
};

// A UDP socket bound to an address and port of our choice on loopback.
int BoundSocket(const char* address, quint16 port)
{
    // The socket is non-blocking so that the responder's receive loop ends as soon as its queue is
    // empty, instead of hanging the test.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, address, &at.sin_addr);
    // Returns -1 if either creating or binding fails, and closes a socket that was created so it
    // is not left open.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// A node-status responder on <address>:137 that answers each request with the datagrams the test
// scripts, sent from the socket the script names.
class Responder {
public:
    struct Datagram {
        int From; // index into Sockets
        QByteArray Bytes;
    };

    bool Bind(const char* address)
    {
        Address = address;
        // This socket, index 0 in Sockets, is where requests arrive, and it is also the default
        // sender for scripted replies.
        const int main = BoundSocket(address, RemoteNetBIOS::NetBIOSNamePort);
        if (main < 0)
            return false;
        Sockets.push_back(main);
        return true;
    }
    int AddSender(const char* address, quint16 port)
    {
        Sockets.push_back(BoundSocket(address, port));
        // A failed sender still leaves -1 in Sockets, which the destructor skips; senders that
        // bound successfully get indexes from 1 up.
        return Sockets.back() < 0 ? -1 : int(Sockets.size()) - 1;
    }
    ~Responder()
    {
        for (int fd : Sockets)
            if (fd >= 0)
                close(fd);
    }

    // Answers every waiting request with the script's next entry (an empty entry: silence).
    void Serve()
    {
        char buffer[1500];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n;
        // Drains every queued request; recvfrom on the non-blocking socket returns -1 once none is
        // left. Requests beyond the script are recorded but get no answer. Each scripted datagram
        // goes back to the address and port that the request came from.
        while ((n = recvfrom(Sockets[0], buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length)) > 0) {
            Requests.append(QByteArray(buffer, int(n)));
            const size_t index = size_t(Requests.size() - 1);
            if (index >= Script.size())
                continue;
            for (const Datagram& d : Script[index])
                sendto(Sockets[size_t(d.From)], d.Bytes.constData(), size_t(d.Bytes.size()), 0,
                       reinterpret_cast<sockaddr*>(&from), sizeof from);
            // recvfrom overwrites length with the size it filled in, so length is reset before the
            // next call.
            length = sizeof from;
        }
    }

    QString Address;
    std::vector<int> Sockets;
    std::vector<std::vector<Datagram>> Script;
    QList<QByteArray> Requests;
};

class NodeStatusOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test has its own address, so tests running side by side never share port 137.
        const int index = ::testing::UnitTest::GetInstance()->current_test_info()->line() % 200 + 10;
        Address = QStringLiteral("127.0.137.%1").arg(index).toStdString();
        // Binding port 137 needs elevated rights on most systems, so a failure here skips the test
        // rather than failing it.
        if (!Peer.Bind(Address.c_str()))
            GTEST_SKIP() << "cannot bind " << Address << ":137 (" << std::strerror(errno)
                         << "); run as root inside a network namespace";
        Socket = modWinsockAPI::OpenSocket(modWinsockAPI::SocketModeUdp);
        ASSERT_GT(Socket, 0);
        // From here on, every sleep inside the query serves the pending requests, which is how
        // replies arrive between polls.
        Clock.OnSleep = [this] { Peer.Serve(); };
    }
    void TearDown() override { modWinsockAPI::CloseSocket(Socket); }

    QString Ip() const { return QString::fromStdString(Address); }

    std::string Address;
    Responder Peer;
    RespondingClock Clock;
    int Socket = 0;
};

TEST_F(NodeStatusOnLoopback, AGoodReplyAnswersTheQuery)
{
    Peer.Script = {{{0, NodeStatusReply(0xA248, Pc1Names, Pc1Mac)}}};
    const Result r = QueryLocalNodeStatus(Socket, Ip(), 0);
    EXPECT_TRUE(r.Answered);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
    EXPECT_EQ(r.Computer, QStringLiteral("PC1"));
    EXPECT_EQ(r.Group, QStringLiteral("WORKGROUP"));
    EXPECT_EQ(r.User, QStringLiteral("ALICE"));
    ASSERT_EQ(Peer.Requests.size(), 1);
    EXPECT_EQ(Peer.Requests[0], RemoteNetBIOS::NodeStatusRequest());
    EXPECT_EQ(Clock.Now, 200); // the pause before sending and one poll
}

TEST_F(NodeStatusOnLoopback, RepliesFromAnotherAddressPortOrTransactionAreIgnored)
{
    // Keeps the first three octets and uses .250 as the last, so those replies come from a
    // neighbouring loopback address.
    const std::string otherAddress = Address.substr(0, Address.rfind('.')) + ".250";
    const int wrongAddress = Peer.AddSender(otherAddress.c_str(), RemoteNetBIOS::NetBIOSNamePort);
    const int wrongPort = Peer.AddSender(Address.c_str(), 1137);
    // The check is greater than zero rather than non-negative, because index 0 is the main socket
    // and -1 means the bind failed.
    ASSERT_GT(wrongAddress, 0);
    ASSERT_GT(wrongPort, 0);
    const QByteArray good = NodeStatusReply(0xA248, Pc1Names, Pc1Mac);
    const QByteArray spoofed = NodeStatusReply(0xA248, {{"EVIL", 0, Active}, {"EVILGROUP", 0, Group | Active}},
                                               {0xDE, 0xAD, 0xBE, 0xEF, 0, 1});
    // This reply has the right address and port but a transaction id other than 0xA248, the id
    // that NodeStatusRequest() writes by default.
    const QByteArray otherId = NodeStatusReply(0x1234, {{"EVIL", 0, Active}}, {0xDE, 0xAD, 0xBE, 0xEF, 0, 1});

    // Only forgeries: every attempt runs out.
    Peer.Script.assign(5, {{wrongAddress, spoofed}, {wrongPort, spoofed}, {0, otherId}});
    Result r = QueryLocalNodeStatus(Socket, Ip(), 0);
    EXPECT_FALSE(r.Answered);
    EXPECT_EQ(Peer.Requests.size(), 5);
    // Each unanswered attempt costs 1100 clock milliseconds, so five attempts end at 5500.
    EXPECT_EQ(Clock.Now, 5 * 1100);

    // Forgeries first, then the real reply in the same poll: the real one is taken.
    Peer.Requests.clear();
    // All four datagrams are queued before the query's next poll, so the query has to drop the
    // three bad ones and keep reading until it reaches the good one.
    Peer.Script = {{{wrongAddress, spoofed}, {wrongPort, spoofed}, {0, otherId}, {0, good}}};
    r = QueryLocalNodeStatus(Socket, Ip(), 0);
    EXPECT_TRUE(r.Answered);
    EXPECT_EQ(r.Computer, QStringLiteral("PC1"));
    EXPECT_EQ(r.Mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
}

TEST_F(NodeStatusOnLoopback, UnreadableRepliesAndRepliesWithoutAComputerNameKeepTheQueryGoing)
{
    const QByteArray noNames = NodeStatusReply(0xA248, {}, Pc1Mac);
    const QByteArray groupOnly = NodeStatusReply(0xA248, {{"WORKGROUP", 0x00, Group | Active}}, Pc1Mac);
    const QByteArray tooShort = NodeStatusReply(0xA248, Pc1Names, Pc1Mac).left(62);
    // The first request gets an empty datagram, a reply with no names, a reply cut to 62 bytes, a
    // bare transaction id and a reply naming only a group. None of these names the computer, so a
    // second request goes out and the second entry answers it.
    Peer.Script = {{{0, QByteArray()}, {0, noNames}, {0, tooShort}, {0, QByteArray::fromHex("A248")}, {0, groupOnly}},
                   {{0, NodeStatusReply(0xA248, Pc1Names, Pc1Mac)}}};
    const Result r = QueryLocalNodeStatus(Socket, Ip(), 0);
    EXPECT_TRUE(r.Answered);
    EXPECT_EQ(Peer.Requests.size(), 2);
    EXPECT_EQ(r.Computer, QStringLiteral("PC1"));
    EXPECT_EQ(r.Group, QStringLiteral("WORKGROUP")); // learnt from the earlier reply, kept
}

TEST_F(NodeStatusOnLoopback, AZeroUnitIdTakesTheMacFromTheNeighbourTable)
{
    // An empty array gives an all-zero unit id, and that sends the query to the neighbour-table
    // callback with the queried address.
    Peer.Script = {{{0, NodeStatusReply(0xA248, Pc1Names, {})}}};
    QString asked;
    Result r = QueryLocalNodeStatus(Socket, Ip(), 0, [&](const QString& ip) {
        asked = ip;
        return QStringLiteral("52-54-00-12-34-56");
    });
    EXPECT_TRUE(r.Answered);
    // A zero unit id leaves Found false even though the reply answered the query.
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(asked, Ip());
    EXPECT_EQ(r.Mac, QStringLiteral("52-54-00-12-34-56"));

    Peer.Requests.clear();
    r = QueryLocalNodeStatus(Socket, Ip(), 0, [](const QString&) { return QString(); });
    EXPECT_TRUE(r.Answered);
    // When the callback returns an empty text, the MAC stays the text of the zero unit id.
    EXPECT_EQ(r.Mac, QStringLiteral("00-00-00-00-00-00"));
}

TEST_F(NodeStatusOnLoopback, NoReplyMeansFiveRequestsAboutASecondApartAndNoAnswer)
{
    const Result r = QueryLocalNodeStatus(Socket, Ip(), 0);
    EXPECT_FALSE(r.Answered);
    EXPECT_EQ(Peer.Requests.size(), 5);
    EXPECT_EQ(Clock.Now, 5500);

    Peer.Requests.clear();
    // The third argument caps the number of attempts; 0, as used in the other tests, gives the
    // default of five.
    QueryLocalNodeStatus(Socket, Ip(), 2);
    EXPECT_EQ(Peer.Requests.size(), 2);
}

TEST_F(NodeStatusOnLoopback, AStopRequestEndsTheQueryAtItsNextPoll)
{
    std::atomic<bool> stop = false;
    Clock.OnSleep = [&] {
        Peer.Serve();
        // Stop is raised during the sleep that reaches 300 ms, which is the 100 ms pause plus two
        // polls. The query notices it without sleeping again, so the clock stays at 300 and only
        // one request has gone out.
        if (Clock.Now == 300)
            stop = true;
    };
    const Result r = QueryLocalNodeStatus(Socket, Ip(), 0, {}, &stop);
    EXPECT_FALSE(r.Answered);
    EXPECT_EQ(Peer.Requests.size(), 1);
    EXPECT_EQ(Clock.Now, 300);
}

TEST(NodeStatusQuery, AFailedSendEndsTheQuery)
{
    RespondingClock clock;
    // Descriptor 0 makes the send fail. A clock at 100 shows that only the pause before sending
    // passed and no polling followed.
    const Result r = QueryLocalNodeStatus(0, QStringLiteral("127.0.0.1"), 0);
    EXPECT_FALSE(r.Answered);
    EXPECT_EQ(clock.Now, 100);
}

} // namespace
