// The NetBIOS and SNMP probe steps in the lab: nmbd's node status and snmpd's system group as a
// scan reads them, a wrong community met by silence, the hostile host's broken answers, ports that
// refuse, and an abort in the middle of a long wait.

#include "scanner/NetBiosProbe.h"
#include "scanner/SnmpProbe.h"

#include "scanner/DeviceFacts.h"
#include "scanner/ProbeContext.h"
#include "support/CoreWait.h"
#include "support/IdleWorker.h"
#include "support/Lab.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A step of a probe as the tests run it: address, time-out per question, context, facts.
using Step = std::function<bool(std::uint32_t, int, const ProbeContext&, DeviceFacts&)>;

Step NetBios(int attempts)
{
    return [attempts](std::uint32_t address, int timeoutMs, const ProbeContext& context, DeviceFacts& facts) {
        return NetBiosProbe::Run(address, attempts, timeoutMs, context, facts);
    };
}

Step Snmp(const QString& communities)
{
    return [communities](std::uint32_t address, int timeoutMs, const ProbeContext& context, DeviceFacts& facts) {
        return SnmpProbe::Run(address, SnmpProbe::SplitCommunities(communities), timeoutMs, context, facts);
    };
}

// How long a step took: on the clock, and in its own time (less its waits for a core, which only a
// busy machine adds). A step may take at least so long on the clock, at most so long of its own.
struct Timed {
    bool Answered = false;
    Ms Took{0};
    Ms OwnTook{0};
};

Timed RunTimed(const Step& step, std::uint32_t address, int timeoutMs, const ProbeContext& context, DeviceFacts& facts)
{
    const auto start = SteadyClock::now();
    const OwnTime own;
    const bool answered = step(address, timeoutMs, context, facts);
    return {answered, std::chrono::duration_cast<Ms>(SteadyClock::now() - start), Ms(own.ElapsedMs())};
}

// Text a view may show: bounded, without control or format characters.
bool Sane(const QString& text, qsizetype maxChars)
{
    if (text.size() > maxChars)
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

QString LabCommunitiesAfterAWrongOne()
{
    return QStringLiteral("wrong|") + QString::fromLatin1(Lab::SnmpCommunity);
}

TEST(NetBiosSnmpLab, NmbdTellsItsComputerNameAndWorkgroup)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Nmbd);
    DeviceFacts facts;
    ASSERT_TRUE(NetBios(3)(Lab::Net(Lab::NmbdHost), 5000, ProbeContext(nullptr, 60000), facts))
        << "no node status from nmbd on " << Lab::Address(Lab::NmbdHost);
    EXPECT_TRUE(facts.NetBiosAnswered);
    EXPECT_EQ(facts.NetBiosName.toStdString(), Lab::NmbdName);
    EXPECT_EQ(facts.NetBiosGroup.toStdString(), Lab::Workgroup);
    // nmbd is neither a browse master nor a domain's controller in the lab.
    EXPECT_FALSE(facts.NetBiosIsDomain);
    EXPECT_FALSE(facts.NetBiosIsDomainController);
}

TEST(NetBiosSnmpLab, SnmpdGivesItsSystemGroupToTheRightCommunity)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Snmpd);
    DeviceFacts facts;
    // The wrong community comes first, but every community is asked at once: the silence of the
    // wrong one costs no time-out (a long one, which snmpd answers well within on any machine).
    constexpr int TimeoutMs = 20000;
    const Timed run = RunTimed(Snmp(LabCommunitiesAfterAWrongOne()), Lab::Net(Lab::SnmpHost), TimeoutMs,
                               ProbeContext(nullptr, 60000), facts);
    ASSERT_TRUE(run.Answered) << "no system group from snmpd on " << Lab::Address(Lab::SnmpHost);
    EXPECT_LT(run.Took, Ms(TimeoutMs));
    EXPECT_TRUE(facts.SnmpAnswered);
    EXPECT_EQ(facts.SysName.toStdString(), Lab::SnmpSysName);
    EXPECT_TRUE(facts.SysDescr.startsWith(QLatin1String(Lab::SnmpSysDescrStart))) << facts.SysDescr.toStdString();
    EXPECT_TRUE(facts.SysObjectId.startsWith(QLatin1String("1.3.6.1.4.1."))) << facts.SysObjectId.toStdString();
    EXPECT_GE(facts.SysUpTimeTicks, 0);
}

TEST(NetBiosSnmpLab, AWrongCommunityMeetsSilenceForBothVersions)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Snmpd);
    constexpr int TimeoutMs = 300;
    DeviceFacts facts;
    const Timed run = RunTimed(Snmp(QStringLiteral("wrong")), Lab::Net(Lab::SnmpHost), TimeoutMs,
                               ProbeContext(nullptr, 10000), facts);
    EXPECT_FALSE(run.Answered);
    EXPECT_FALSE(facts.SnmpAnswered);
    EXPECT_TRUE(facts.SysName.isEmpty());
    // A v2c and a v1 question, each waiting out its time-out, and nothing more.
    EXPECT_GE(run.Took, Ms(2 * TimeoutMs - 20));
    EXPECT_LT(run.OwnTook, Ms(2 * TimeoutMs + 400));
}

TEST(NetBiosSnmpLab, TheHostileHostsAnswersGiveNothingOrSaneValuesInTime)
{
    QUARVELIN_REQUIRE_LAB();
    constexpr int BudgetMs = 3000;
    const struct Case {
        const char* What;
        Step Probe;
    } cases[] = {
        {"NetBIOS", NetBios(2)},
        {"SNMP", Snmp(QStringLiteral("public|private"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        DeviceFacts facts;
        const Timed run = RunTimed(c.Probe, Lab::Net(Lab::HostileHost), 400, ProbeContext(nullptr, BudgetMs), facts);
        EXPECT_LT(run.OwnTook, Ms(BudgetMs + 100));
        EXPECT_TRUE(Sane(facts.NetBiosName, 15) && Sane(facts.NetBiosGroup, 15) && Sane(facts.NetBiosUser, 15));
        EXPECT_TRUE(Sane(facts.SysDescr, 1024) && Sane(facts.SysName, 1024) && Sane(facts.SysObjectId, 1024));
        // Only one of its node-status answers can be read, and it names the host as it should.
        if (facts.NetBiosAnswered) {
            EXPECT_EQ(facts.NetBiosName.toStdString(), Lab::HostileName);
            EXPECT_EQ(facts.NetBiosGroup.toStdString(), Lab::Workgroup);
        }
        // Both of its SNMP answers overflow their lengths: no community can make them an answer.
        EXPECT_FALSE(facts.SnmpAnswered);
    }
}

TEST(NetBiosSnmpLab, ARefusedPortEndsTheProbeAtOnce)
{
    QUARVELIN_REQUIRE_LAB();
    // Answering hosts without services: each question meets an ICMP port unreachable. Two hosts, so
    // neither runs into its kernel's limit on those errors.
    const struct Case {
        const char* What;
        Step Probe;
        int Host;
    } cases[] = {
        {"NetBIOS", NetBios(5), Lab::FirstAnswering + 1},
        {"SNMP", Snmp(LabCommunitiesAfterAWrongOne()), Lab::FirstAnswering + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each question would otherwise wait 20 s; the error comes as soon as the kernel's network
        // processing, which a busy machine puts off as well, gets to it.
        constexpr int TimeoutMs = 20000;
        DeviceFacts facts;
        const Timed run = RunTimed(c.Probe, Lab::Net(c.Host), TimeoutMs, ProbeContext(nullptr, 60000), facts);
        EXPECT_FALSE(run.Answered);
        EXPECT_LT(run.Took, Ms(TimeoutMs / 2));
    }
}

TEST(NetBiosSnmpLab, AnAbortEndsAProbeWithin100Ms)
{
    QUARVELIN_REQUIRE_LAB();
    const struct Case {
        const char* What;
        Step Probe;
    } cases[] = {
        {"NetBIOS", NetBios(4)},
        {"SNMP", Snmp(LabCommunitiesAfterAWrongOne())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        IdleWorker worker;
        const pid_t prober = CoreWait::ThisThread();
        CoreWait::Mark abortedAt;
        // The abort comes while the probe waits for an answer; from then on the time is the probe's
        // own, less its waits for a core.
        std::thread aborter([&] {
            EXPECT_TRUE(PollUntil([&] { return worker.IOPendingFlag(); })) << "the probe never waited";
            worker.Abort();
            abortedAt = CoreWait::Now({prober});
        });
        // Nothing answers the address the routers loop between: without the abort every question
        // would wait out its 30 s.
        DeviceFacts facts;
        const bool answered = c.Probe(Lab::LoopingAddress, 30000, ProbeContext(&worker, 200000), facts);
        const CoreWait::Mark returnedAt = CoreWait::Now({prober});
        aborter.join();
        EXPECT_FALSE(answered);
        EXPECT_LT(CoreWait::OwnMs(abortedAt, returnedAt), 100);
    }
}

// Communities are passwords: a failure here names the case, never the texts.
TEST(NetBiosSnmpLab, TheCommunitiesSettingIsSplitAndBounded)
{
    const QString longest(SnmpProbe::MaxCommunityBytes, QLatin1Char('x'));
    const QString tooLong = longest + QLatin1Char('x');
    const QString wideTooLong(SnmpProbe::MaxCommunityBytes / 2 + 1, QChar(0x00E9)); // two UTF-8 bytes each
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("c%1").arg(i);
    const struct Case {
        const char* What;
        QString Setting;
        QStringList Communities;
    } cases[] = {
        {"two", QStringLiteral("public|private"), {QStringLiteral("public"), QStringLiteral("private")}},
        {"empty entries dropped", QStringLiteral("|a||b|"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"nothing", QString(), {}},
        {"blanks belong to the password", QStringLiteral(" a |b"), {QStringLiteral(" a "), QStringLiteral("b")}},
        {"the longest kept, a longer one dropped", longest + QLatin1Char('|') + tooLong + QStringLiteral("|c"),
         {longest, QStringLiteral("c")}},
        {"length in UTF-8 bytes", wideTooLong + QStringLiteral("|c"), {QStringLiteral("c")}},
        {"at most eight", nine.join(QLatin1Char('|')), nine.mid(0, SnmpProbe::MaxCommunities)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SnmpProbe::SplitCommunities(c.Setting) == c.Communities) << c.What;
}

} // namespace
