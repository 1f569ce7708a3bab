// Node-status answers read into facts: which names count, the domain flags, names made printable,
// answers that are not ours; the hardware address rule; and the asking itself against a responder
// of the test's own on a loopback port 137: silence asked again, foreign ids passed over, a closed
// port, and no question at all while every "UDPSema" count is taken.

#include "scanner/NetBiosProbe.h"

#include "core/RemoteNetBIOS.h"
#include "platform/kernelobj/modMainAppMutex.h"
#include "scanner/DeviceFacts.h"
#include "scanner/ProbeContext.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using RemoteNetBIOS::NameEntry;
using RemoteNetBIOS::NodeStatusReply;

constexpr quint8 Active = RemoteNetBIOS::NameFlagActive;
constexpr quint8 Group = RemoteNetBIOS::NameFlagGroup;
constexpr quint8 Conflict = RemoteNetBIOS::NameFlagConflict;
constexpr quint8 Releasing = RemoteNetBIOS::NameFlagDeregistering;
constexpr quint16 Id = 0x1234;
// SomeUnitId is expected back as "00-1A-2B-3C-4D-5E". ZeroUnitId is all zeros, and Fill leaves an
// unknown MAC empty when given it.
constexpr std::array<quint8, 6> SomeUnitId = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
constexpr std::array<quint8, 6> ZeroUnitId = {};

// These names yield the machine name PC1 from its unique 0x00 name and the group WORKGROUP from
// its 0x00 group name. Of the two 0x03 names, ALICE, the one that differs from the machine name,
// is read as the user.
const std::vector<NameEntry> Workstation = {
    {"PC1", 0x00, Active},   {"WORKGROUP", 0x00, Group | Active}, {"PC1", 0x20, Active},
    {"PC1", 0x03, Active},   {"ALICE", 0x03, Active},             {"WORKGROUP", 0x1E, Group | Active},
};

// IsDomain needs an active group <1C> name, and the controller case also holds an active unique
// <1B>. Names in conflict or being released count for nothing, and a unique <1C> makes no domain.
// A group alone gives no machine name. Bytes 0x9B and 0x7F become U+FFFD, while 0x01 becomes '.'.
TEST(NetBiosProbe, NamesAndDomainFlagsComeFromHeldNames)
{
    const struct Case {
        const char* What;
        std::vector<NameEntry> Names;
        const char16_t* Name;
        const char16_t* Group;
        const char16_t* User;
        bool IsDomain;
        bool IsDomainController;
    } cases[] = {
        {"workstation with a user", Workstation, u"PC1", u"WORKGROUP", u"ALICE", false, false},
        {"primary domain controller",
         {{"DC1", 0x00, Active}, {"CORP", 0x00, Group | Active}, {"CORP", 0x1C, Group | Active},
          {"CORP", 0x1B, Active}, {"DC1", 0x20, Active}},
         u"DC1", u"CORP", u"", true, true},
        {"domain names in conflict or being released hold nothing",
         {{"SRV", 0x00, Active}, {"CORP", 0x00, Group | Active}, {"CORP", 0x1C, Group | Conflict},
          {"CORP", 0x1B, Releasing}},
         u"SRV", u"CORP", u"", false, false},
        {"a unique <1C> is no domain's group",
         {{"SRV", 0x00, Active}, {"CORP", 0x00, Group | Active}, {"CORP", 0x1C, Active}},
         u"SRV", u"CORP", u"", false, false},
        {"a group alone", {{"PRINTERS", 0x00, Group | Active}}, u"", u"PRINTERS", u"", false, false},
        {"control bytes never reach a view",
         {{"\x9b" "EVIL\x7f", 0x00, Active}, {"WG\x01", 0x00, Group | Active}},
         u"\uFFFDEVIL\uFFFD", u"WG.", u"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // ReadNodeStatus is given the transaction id that was asked with, and it gives no value
        // for any datagram that is not the answer to it.
        const auto status = NetBiosProbe::ReadNodeStatus(NodeStatusReply(Id, c.Names, SomeUnitId), Id);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->Name, QString::fromUtf16(c.Name));
        EXPECT_EQ(status->Group, QString::fromUtf16(c.Group));
        EXPECT_EQ(status->User, QString::fromUtf16(c.User));
        EXPECT_EQ(status->IsDomain, c.IsDomain);
        EXPECT_EQ(status->IsDomainController, c.IsDomainController);
        EXPECT_EQ(status->UnitId, QStringLiteral("00-1A-2B-3C-4D-5E"));
    }
}

TEST(NetBiosProbe, DatagramsThatAreNotOurAnswerGiveNothing)
{
    // Clearing the top bit of the third byte unsets the header's response flag, so the same bytes
    // read as a question.
    const QByteArray good = NodeStatusReply(Id, Workstation, SomeUnitId);
    QByteArray question = good;
    question[2] = char(quint8(question[2]) & 0x7F);
    const struct Case {
        const char* What;
        QByteArray Datagram;
    } cases[] = {
        {"another transaction", NodeStatusReply(Id + 1, Workstation, SomeUnitId)},
        {"not a response", question},
        {"cut inside the unit id", good.left(57 + 18 * int(Workstation.size()) + 5)},
        {"names only in conflict",
         NodeStatusReply(Id, {{"PC3", 0x00, Conflict}, {"WG", 0x00, Group | Conflict}}, SomeUnitId)},
        {"no names", NodeStatusReply(Id, {}, SomeUnitId)},
        {"two bytes", good.left(2)},
        {"empty", QByteArray()},
    };
    // The unchanged reply reads, so each case below fails only because of the one thing it
    // changes.
    ASSERT_TRUE(NetBiosProbe::ReadNodeStatus(good, Id).has_value());
    for (const Case& c : cases)
        EXPECT_FALSE(NetBiosProbe::ReadNodeStatus(c.Datagram, Id).has_value()) << c.What;
}

// Fill always marks the host as answered and sets the NetBIOS name. It writes the unit id as the
// MAC only when no MAC is known and the unit id is not all zeros.
TEST(NetBiosProbe, TheUnitIdFillsOnlyAnUnknownHardwareAddress)
{
    const struct Case {
        const char* MacBefore;
        std::array<quint8, 6> UnitId;
        const char* MacAfter;
    } cases[] = {
        {"", SomeUnitId, "00-1A-2B-3C-4D-5E"},
        {"AA-BB-CC-DD-EE-FF", SomeUnitId, "AA-BB-CC-DD-EE-FF"}, // the neighbour table knows better
        {"", ZeroUnitId, ""},
    };
    for (const Case& c : cases) {
        const auto status = NetBiosProbe::ReadNodeStatus(NodeStatusReply(Id, Workstation, c.UnitId), Id);
        ASSERT_TRUE(status.has_value());
        DeviceFacts facts;
        facts.Mac = QString::fromLatin1(c.MacBefore);
        NetBiosProbe::Fill(*status, facts);
        EXPECT_TRUE(facts.NetBiosAnswered);
        EXPECT_EQ(facts.NetBiosName, QStringLiteral("PC1"));
        EXPECT_EQ(facts.Mac, QString::fromLatin1(c.MacAfter)) << c.MacBefore;
    }
}

// A node-status responder on <address>:137 of loopback. For each question it gets, `Answer` says
// what to send back (nothing: silence); it is given the question's number and transaction id.
class Responder {
public:
    using Script = std::function<std::vector<QByteArray>(int question, quint16 transactionId)>;

    // Binding port 137 needs privilege. On failure, the reason is kept in BindError and no serving
    // thread is started, which is why the destructor checks that the thread is joinable.
    Responder(std::uint32_t address, Script answer) : Address(address), Answer(std::move(answer))
    {
        Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(RemoteNetBIOS::NetBIOSNamePort);
        at.sin_addr.s_addr = htonl(address);
        if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            BindError = std::strerror(errno);
            return;
        }
        Thread = std::thread([this] { Serve(); });
    }
    // Serve polls in 10 ms slices, so it sees Done and returns within about that time after it is
    // set.
    ~Responder()
    {
        Done = true;
        if (Thread.joinable())
            Thread.join();
        if (Fd >= 0)
            ::close(Fd);
    }

    bool Bound() const { return BindError.empty(); }
    // The questions asked of it, once at least `atLeast` have come in (however long the responder
    // took to read them) and it has read a marker sent after them: questions sent before the marker
    // are counted then as well.
    int Questions(int atLeast = 0)
    {
        // Waits until at least atLeast questions have been counted, then sends a one-byte marker
        // from a fresh socket. Questions that came after those first ones are counted by the time
        // the marker is seen.
        EXPECT_TRUE(PollUntil([&] { return Count >= atLeast; })) << "only " << Count << " questions came in";
        const int marker = ++MarkersSent;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(RemoteNetBIOS::NetBIOSNamePort);
        at.sin_addr.s_addr = htonl(Address);
        const bool sent = ::sendto(fd, "m", 1, 0, reinterpret_cast<sockaddr*>(&at), sizeof at) == 1;
        ::close(fd);
        // A marker that was not sent, or never seen, fails the test instead of returning a count
        // that may still grow.
        EXPECT_TRUE(sent && PollUntil([&] { return MarkersSeen >= marker; })) << "the marker never came in";
        return Count;
    }
    std::string BindError;

private:
    // Runs on the responder's own thread until Done is set. A poll time-out just loops back to
    // check Done.
    void Serve()
    {
        while (!Done) {
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(Fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // One-byte datagrams are markers from Questions. They are never counted as questions
            // and never answered.
            if (n == 1)
                ++MarkersSeen;
            if (n < 2)
                continue;
            // The transaction id is the first two bytes, big-endian, and it is passed to the
            // script so replies can echo it or differ from it.
            const auto id = quint16((quint8(buffer[0]) << 8) | quint8(buffer[1]));
            // Count++ gives the script a zero-based question number and counts the question before
            // any reply goes out.
            for (const QByteArray& reply : Answer(Count++, id))
                ::sendto(Fd, reply.constData(), std::size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from),
                         length);
        }
    }

    std::uint32_t Address;
    Script Answer;
    int Fd = -1;
    // These are read by the test thread while Serve updates them, hence the atomics.
    std::atomic<int> Count = 0;
    std::atomic<int> MarkersSent = 0;
    std::atomic<int> MarkersSeen = 0;
    std::atomic<bool> Done = false;
    std::thread Thread;
};

class NetBiosProbeOnLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test has its own address (and semaphore names), so tests running side by side share
        // neither port 137 nor a count of "UDPSema".
        const int line = ::testing::UnitTest::GetInstance()->current_test_info()->line();
        Address = 0x7F008A00u | std::uint32_t(line % 200 + 10); // 127.0.138.x
        // The process id in the prefix keeps the names of named kernel objects, "UDPSema" among
        // them, apart from those of other test processes.
        modMainAppMutex::SetObjectNamePrefix(QStringLiteral("qvnb%1").arg(::getpid()));
    }
    void TearDown() override
    {
        // Removing the semaphore means the next test starts with every count free.
        modMainAppMutex::RemoveNamedObject(QStringLiteral("UDPSema"));
        modMainAppMutex::SetObjectNamePrefix(QString());
    }

    std::uint32_t Address = 0;
};

// GTEST_SKIP returns from the test body. The do/while(false) wrapper makes the macro one
// statement.
#define REQUIRE_BOUND(responder)                                                                                      \
    do {                                                                                                              \
        if (!(responder).Bound())                                                                                     \
            GTEST_SKIP() << "cannot bind port 137 on loopback (" << (responder).BindError                             \
                         << "); run as root inside a network namespace";                                              \
    } while (false)

// The first question goes unanswered. The second gets a forged reply with the wrong id, then the
// real one. Run succeeds on its second try, which shows the forged reply is passed over, and
// exactly two questions prove no third one was sent after the answer.
TEST_F(NetBiosProbeOnLoopback, SilenceIsAskedAgainAndOnlyTheQuestionsOwnIdIsRead)
{
    Responder peer(Address, [](int question, quint16 id) -> std::vector<QByteArray> {
        if (question == 0)
            return {};
        return {NodeStatusReply(quint16(id + 1), {{"FORGED", 0x00, Active}}, SomeUnitId),
                NodeStatusReply(id, Workstation, SomeUnitId)};
    });
    REQUIRE_BOUND(peer);
    DeviceFacts facts;
    // The second question's answer comes as soon as the responder reads it, well within its wait.
    EXPECT_TRUE(NetBiosProbe::Run(Address, 3, 1000, ProbeContext(nullptr, 60000), facts));
    EXPECT_EQ(peer.Questions(2), 2);
    EXPECT_EQ(facts.NetBiosName, QStringLiteral("PC1"));
    EXPECT_EQ(facts.NetBiosGroup, QStringLiteral("WORKGROUP"));
    EXPECT_EQ(facts.Mac, QStringLiteral("00-1A-2B-3C-4D-5E"));
}

// Three tries of 50 ms each, all unanswered, end with Run false after exactly three questions.
TEST_F(NetBiosProbeOnLoopback, ASilentHostIsAskedAsOftenAsAllowed)
{
    Responder peer(Address, [](int, quint16) { return std::vector<QByteArray>{}; });
    REQUIRE_BOUND(peer);
    DeviceFacts facts;
    EXPECT_FALSE(NetBiosProbe::Run(Address, 3, 50, ProbeContext(nullptr, 60000), facts));
    EXPECT_EQ(peer.Questions(3), 3);
    EXPECT_FALSE(facts.NetBiosAnswered);
}

// No responder is bound to this address, so the closed port refuses the first question. Five waits
// of 20 s would pass the 10 s bound, so finishing in time shows the refusal ends the asking.
TEST_F(NetBiosProbeOnLoopback, AClosedPortEndsTheAskingAtOnce)
{
    DeviceFacts facts;
    // Each question would otherwise wait 20 s for its answer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NetBiosProbe::Run(Address, 5, 20000, ProbeContext(nullptr, 60000), facts));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10000));
    EXPECT_FALSE(facts.NetBiosAnswered);
}

TEST_F(NetBiosProbeOnLoopback, NoQuestionGoesOutWhileEveryUdpCountIsTaken)
{
    Responder peer(Address, [](int, quint16 id) {
        return std::vector<QByteArray>{NodeStatusReply(id, Workstation, SomeUnitId)};
    });
    REQUIRE_BOUND(peer);
    const ProbeContext context(nullptr, 60000);
    std::vector<std::unique_ptr<SemaphoreSlot>> held;
    // Each slot takes one count of "UDPSema", waiting up to 100 ms for it, until the semaphore's
    // maximum is held.
    for (int i = 0; i < modMainAppMutex::SemaphoreMaximum(QStringLiteral("UDPSema")); ++i) {
        held.push_back(std::make_unique<SemaphoreSlot>(QStringLiteral("UDPSema"), context, 100));
        ASSERT_TRUE(held.back()->Held());
    }
    DeviceFacts facts;
    // With every count held, Run fails without sending. The responder's question count of 0, and
    // Run succeeding once the slots are released, show the failure came from the semaphore.
    EXPECT_FALSE(NetBiosProbe::Run(Address, 2, 50, context, facts));
    held.clear();
    EXPECT_EQ(peer.Questions(), 0);
    EXPECT_TRUE(NetBiosProbe::Run(Address, 2, 5000, context, facts));
}

} // namespace
