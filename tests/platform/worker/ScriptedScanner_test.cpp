// The scripted scanner that engine tests stand on: what it raises and hands back for each scripted
// behaviour, and what it records. Called directly on the test's thread, so its events arrive at once.

#include "support/ScriptedScanner.h"

#include "core/KeyedCollection.h"
#include "platform/worker/AsyncControl.h"
#include "platform/worker/WorkerRegistry.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Behaviour = ScannerScript::Behaviour;

// The program id the fixture registers and creates the scanner under; the async test registers it
// again on its own script.
const QString ProgId = QStringLiteral("ScriptedScanner_Test.clsScanner");
const QString Prefix = QStringLiteral("203.0.113.");
const QString Target = QStringLiteral("203.0.113.20");

// Builds the fourteen-slot ProbeDev argument list. Slot 0 comes back as iThrdInd, slot 2 as
// sCaseName, slot 3 as sTarget and slot 4 (a '*' before the target) as sKey. Slots 8 to 12 start
// empty because the test later reads ProbeDev's results from slots 8, 9, 11 and 12.
WorkerArgs ProbeArgs(const QString& target, const Value& settings = Value())
{
    const Value empty{QString()};
    return {Value(std::int32_t(7)), Value(true), Value(Prefix), Value(target), Value(u'*' + target),
            Value(QStringLiteral("M1")), Value(QStringLiteral("203.0.113.200,")), settings, empty, empty,
            empty, empty, Value(), settings};
}

struct ScriptedScannerTest : ::testing::Test {
    // The program id is registered before the scanner is created from it.
    ScriptedScannerTest()
    {
        Script.Register(ProgId);
        Scanner = WorkerRegistry::Create(ProgId);
        // Every WSend is appended to Sent at once, in the order raised, so each case can compare
        // the whole sequence.
        QObject::connect(Scanner.get(), &WorkerObject::WSend, [this](const WSendEvent& e) { Sent.push_back(e); });
    }

    ScannerScript Script;
    std::unique_ptr<WorkerObject> Scanner;
    std::vector<WSendEvent> Sent;
};

TEST_F(ScriptedScannerTest, ProbeDevPlaysTheTargetsBehaviour)
{
    // Indexes is the expected order of event Index values, and Found is the value expected back in
    // slot 12.
    struct Case {
        const char* Name;
        Behaviour Plays;
        bool Ok;
        std::vector<int> Indexes;
        bool Found;
    };
    // FailDefineValues is expected to play exactly like Found for a probe: same result, same three
    // events.
    const Case cases[] = {
        {"found", Behaviour::Found, true, {-4, 0, 1}, true},
        {"not found", Behaviour::NotFound, true, {-1}, false},
        {"failing", Behaviour::Fail, false, {}, false},
        {"failing DefineValues only", Behaviour::FailDefineValues, true, {-4, 0, 1}, true},
    };
    // The script keeps one behaviour per target, so each Set replaces the last. Clearing Sent does
    // not reset the script's count, which is why four cases give four probes at the end, the
    // failing one included.
    for (const Case& c : cases) {
        Script.Set(Target, c.Plays);
        Sent.clear();
        WorkerArgs args = ProbeArgs(Target);
        const WorkerCallResult result = Scanner->Call(QStringLiteral("ProbeDev"), args);
        EXPECT_EQ(result.Ok, c.Ok) << c.Name;
        std::vector<int> indexes;
        for (const WSendEvent& e : Sent) {
            indexes.push_back(e.Index);
            EXPECT_EQ(e.sSubName, u"ProbeDev");
            EXPECT_EQ(e.sCaseName, Prefix);
            EXPECT_EQ(e.sTarget, Target);
            EXPECT_EQ(e.sKey, u'*' + Target);
            EXPECT_EQ(e.iThrdInd, 7);
        }
        EXPECT_EQ(indexes, c.Indexes) << c.Name;
        // A failed probe's output slots are not checked.
        if (!c.Ok)
            continue;
        EXPECT_EQ(args[8].ToText(), Prefix);
        EXPECT_EQ(args[9].ToText(), Target);
        EXPECT_EQ(args[11].ToText(), u"M1");
        EXPECT_EQ(args[12], Value(c.Found)) << c.Name;
        // Sent[1] carries index 0 with "50", and Sent[2] carries index 1 with true and the Record
        // flag set.
        if (c.Found) {
            EXPECT_EQ(Sent[1].vOut.ToText(), u"50");
            EXPECT_EQ(Sent[2].vOut, Value(true));
            EXPECT_TRUE(Sent[2].Record);
            EXPECT_EQ(Sent[2].sTarget, Target);
        }
    }
    EXPECT_EQ(Script.ProbeCount(Target), 4);
}

TEST_F(ScriptedScannerTest, FailTimesFailsThatManyProbesThenPlaysTheBehaviour)
{
    // The first two probes of this target fail, and the third plays the target's behaviour.
    Script.FailTimes(Target, 2);
    std::vector<bool> ok;
    for (int i = 0; i < 3; ++i) {
        WorkerArgs args = ProbeArgs(Target);
        ok.push_back(Scanner->Call(QStringLiteral("ProbeDev"), args).Ok);
    }
    EXPECT_EQ(ok, (std::vector<bool>{false, false, true}));
    WorkerArgs other = ProbeArgs(QStringLiteral("203.0.113.21"));
    EXPECT_TRUE(Scanner->Call(QStringLiteral("ProbeDev"), other).Ok) << "other targets are not affected";
    // Without a target the count covers every target, failed probes included: three here plus one
    // for the other target.
    EXPECT_EQ(Script.ProbeCount(), 4);
}

TEST_F(ScriptedScannerTest, DefineValuesIsRecordedAndFailsWhenScripted)
{
    // The record's 11 slots: the address first, then the pingable flag.
    ValueArray record = ValueArray::Sized(0, 10);
    record.Items[0] = Value(Target);
    record.Items[1] = Value(true);
    const Value settings(ObjectRef::Of(std::make_shared<KeyedCollection>()));
    // DefineValues takes four arguments: the record, false, the settings object and the
    // first-probe flag.
    auto define = [&](bool firstProbe) {
        WorkerArgs args{Value(record), Value(false), settings, Value(firstProbe)};
        return Scanner->Call(QStringLiteral("DefineValues"), args).Ok;
    };
    EXPECT_TRUE(define(true));
    // Only the next call fails; the call after it succeeds again.
    Script.FailDefineValuesTimes(1);
    EXPECT_FALSE(define(false));
    EXPECT_TRUE(define(false));
    // The failure follows the target named in the record's address slot, so setting this target's
    // behaviour makes the next call fail.
    Script.Set(Target, Behaviour::FailDefineValues);
    EXPECT_FALSE(define(false)) << "the record names the target";

    // Failed calls are recorded too, which gives four.
    const auto calls = Script.DefineValuesCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].FirstProbe, Value(true));
    EXPECT_EQ(calls[1].FirstProbe, Value(false));
    ASSERT_TRUE(calls[0].Record);
    EXPECT_EQ(calls[0].Record->Address, Target);
    EXPECT_TRUE(calls[0].Record->Pingable);
    // The settings object reaches the script as the same pointer.
    EXPECT_EQ(Script.Calls()[0].Settings.Object()->Ptr, settings.Object()->Ptr) << "the engine's own collection";

    WorkerArgs tooFew{Value()};
    EXPECT_EQ(Scanner->Call(QStringLiteral("DefineValues"), tooFew).Code, 450);
}

TEST_F(ScriptedScannerTest, AsyncPingReportsTheLiveHostsOfItsPrefix)
{
    // One host lies outside the prefix and must not be reported.
    Script.SetLiveHosts({QStringLiteral("203.0.113.5"), QStringLiteral("198.51.100.5"), QStringLiteral("203.0.113.9")});
    WorkerArgs args{Value(Prefix), Value(QStringLiteral("nothing")), Value(QStringLiteral("256")), Value(true), Value()};
    ASSERT_TRUE(Scanner->Call(QStringLiteral("AsyncPing"), args).Ok);

    std::vector<QString> steps;
    for (const WSendEvent& e : Sent) {
        // Each event becomes a "sub/case/target" key, with the target kept only for Ping steps.
        steps.push_back(e.sSubName + u'/' + e.sSubCase + u'/' + (e.sSubCase == u"Ping" ? e.sTarget : QString()));
        EXPECT_EQ(e.sCaseName, Prefix);
        EXPECT_EQ(e.sMastKey, Prefix);
    }
    // Start comes first, then one Ping per host in the prefix, in list order, then PSRangeDone
    // with an empty sub case.
    const std::vector<QString> expected = {QStringLiteral("AsyncPing/Start/"), QStringLiteral("AsyncPing/Ping/203.0.113.5"),
                                           QStringLiteral("AsyncPing/Ping/203.0.113.9"), QStringLiteral("PSRangeDone//")};
    EXPECT_EQ(steps, expected);

    // Each a table of the scanner's shape (the results tests read them through the real handlers).
    for (const WSendEvent& e : Sent)
        EXPECT_EQ(e.sSubCase == u"Start", !e.vOut.IsArray()) << e.sSubName.toStdString();
}

// Runs through AsyncControl rather than the fixture's scanner. FinishWhenReleased holds every
// probe open until Release, so both calls are in flight together.
TEST(ScriptedScanner, CountsTheCallsRunningAtOnce)
{
    ScannerScript script;
    script.Register(ProgId);
    script.SetDefault(Behaviour::FinishWhenReleased);
    AsyncControl first;
    AsyncControl second;
    for (AsyncControl* control : {&first, &second}) {
        ASSERT_TRUE(control->CreateWorker(ProgId).Ok);
        WorkerArgs args = ProbeArgs(Target);
        ASSERT_TRUE(control->AsyncCall(QStringLiteral("Begin_ProbeDev"), args).Ok);
    }
    // Running is read only after both calls have started; reading it earlier would race the
    // starts.
    ASSERT_TRUE(script.WaitUntilRunning(2));
    EXPECT_EQ(script.Running(), 2);
    // Both calls probe the same target, so one Release frees both.
    script.Release(Target);
    EXPECT_TRUE(first.Wait(10000));
    EXPECT_TRUE(second.Wait(10000));
    EXPECT_EQ(script.Running(), 0);
    // MaxRunning keeps the peak, so it stays at 2 after both have finished.
    EXPECT_EQ(script.MaxRunning(), 2);
    EXPECT_EQ(script.AbortsSeen(), 0);
}

} // namespace
