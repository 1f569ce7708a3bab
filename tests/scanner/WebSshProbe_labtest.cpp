// The web and SSH steps against the lab: its web servers (plain and TLS with a self-signed
// certificate) and sshd say what they are; the hostile host's endless headers and silent port cost
// no more than the time-out; a refused port answers at once; and an abort ends a waiting step.

#include "scanner/SshProbe.h"
#include "scanner/WebProbe.h"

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

std::int64_t MsSince(SteadyClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// One step of a probe against a host and port: whether the service answered.
using Step = std::function<bool(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext&)>;

const Step Http = [](std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context) {
    return WebProbe::Run(address, port, HttpHead::Scheme::Http, timeoutMs, context).Answered;
};
const Step Https = [](std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context) {
    return WebProbe::Run(address, port, HttpHead::Scheme::Https, timeoutMs, context).Answered;
};
const Step Ssh = [](std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context) {
    DeviceFacts facts;
    return SshProbe::Run(address, port, timeoutMs, context, facts);
};

struct StepCase {
    const char* Name;
    const Step& Run;
    int Host;
    std::uint16_t Port;
};

TEST(WebSshLab, TheWebServersSayWhatTheyAre)
{
    QUARVELIN_REQUIRE_LAB();
    const struct {
        HttpHead::Scheme Scheme;
        int Host;
        std::uint16_t Port;
    } cases[] = {
        {HttpHead::Scheme::Http, Lab::WebHost, 80},
        {HttpHead::Scheme::Https, Lab::TlsWebHost, 443},
    };
    for (const auto& c : cases) {
        const WebFacts web = WebProbe::Run(Lab::Net(c.Host), c.Port, c.Scheme, 20000, ProbeContext(nullptr, 60000));
        ASSERT_TRUE(web.Answered) << c.Port;
        EXPECT_EQ(web.StatusCode, 200) << c.Port;
        EXPECT_FALSE(web.Server.isEmpty()) << c.Port;
        // The lab's page is titled after the address it serves.
        EXPECT_EQ(web.Title, QStringLiteral("qv-lab ") + QString::fromStdString(Lab::Address(c.Host))) << c.Port;
        EXPECT_EQ(WebProbe::Summary(web), web.Server + QStringLiteral(" - ") + web.Title) << c.Port;
    }
}

TEST(WebSshLab, SshdNamesItsSoftware)
{
    QUARVELIN_REQUIRE_LAB_SERVICE(Lab::Service::Sshd);
    DeviceFacts facts;
    ASSERT_TRUE(SshProbe::Run(Lab::Net(Lab::SshHost), 22, 20000, ProbeContext(nullptr, 60000), facts));
    EXPECT_TRUE(facts.SshAnswered);
    EXPECT_TRUE(facts.SshSoftware.startsWith(QStringLiteral("OpenSSH_"))) << facts.SshSoftware.toStdString();
}

// Timed in the step's own time (less its waits for a core, which only a busy machine adds).
TEST(WebSshLab, HostileAndSilentServicesCostOnlyTheTimeOut)
{
    QUARVELIN_REQUIRE_LAB();
    constexpr int TimeoutMs = 1500;
    constexpr int SlackMs = 300;
    const StepCase cases[] = {
        {"headers without end", Http, Lab::HostileHost, 80},
        {"silent SSH port", Ssh, Lab::HostileHost, 22},
        {"TLS handshake never answered", Https, Lab::HostileHost, 22},
        {"HTTP to a port that never speaks", Http, Lab::HostileHost, 22},
    };
    for (const auto& c : cases) {
        const OwnTime took;
        EXPECT_FALSE(c.Run(Lab::Net(c.Host), c.Port, TimeoutMs, ProbeContext(nullptr, 10000))) << c.Name;
        EXPECT_LE(took.ElapsedMs(), TimeoutMs + SlackMs) << c.Name;
    }
}

TEST(WebSshLab, ARefusedPortAnswersAtOnce)
{
    QUARVELIN_REQUIRE_LAB();
    constexpr int TimeoutMs = 20000;
    const StepCase cases[] = {
        {"HTTP", Http, Lab::FirstAnswering, 80},
        {"HTTPS", Https, Lab::FirstAnswering, 443},
        {"SSH", Ssh, Lab::FirstAnswering, 22},
    };
    for (const auto& c : cases) {
        const auto start = SteadyClock::now();
        EXPECT_FALSE(c.Run(Lab::Net(c.Host), c.Port, TimeoutMs, ProbeContext(nullptr, 60000))) << c.Name;
        EXPECT_LT(MsSince(start), TimeoutMs / 2) << c.Name;
    }
}

TEST(WebSshLab, AnAbortEndsAWaitingStep)
{
    QUARVELIN_REQUIRE_LAB();
    constexpr int AbortAfterMs = 200; // connected by then, and waiting for an answer
    constexpr int EndsWithinMs = 100;
    const StepCase cases[] = {
        {"HTTP among endless headers", Http, Lab::HostileHost, 80},
        {"HTTPS in the handshake", Https, Lab::HostileHost, 22},
        {"SSH on a silent port", Ssh, Lab::HostileHost, 22},
    };
    for (const auto& c : cases) {
        IdleWorker worker;
        const pid_t prober = CoreWait::ThisThread();
        SteadyClock::time_point aborting;
        CoreWait::Mark abortedAt;
        // From the abort on, the time is the step's own, less its waits for a core.
        std::thread aborter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(AbortAfterMs));
            EXPECT_TRUE(PollUntil([&] { return worker.IOPendingFlag(); })) << c.Name << ": the step never waited";
            aborting = SteadyClock::now();
            worker.Abort();
            abortedAt = CoreWait::Now({prober});
        });
        const auto start = SteadyClock::now();
        EXPECT_FALSE(c.Run(Lab::Net(c.Host), c.Port, 20000, ProbeContext(&worker, 30000))) << c.Name;
        const CoreWait::Mark ended = CoreWait::Now({prober});
        aborter.join();
        EXPECT_GE(ended.At, aborting) << c.Name << ": ended before the abort";
        EXPECT_LT(CoreWait::OwnMs(abortedAt, ended), EndsWithinMs) << c.Name;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended.At - start).count(), 10000) << c.Name;
    }
}

} // namespace
