// The worker control on real threads: calls by name, events and completions on the UI thread,
// abort, freezing, closing and the pacing of events per turn of the event loop. Deliveries are
// awaited through the event loop with generous bounds; nothing sleeps for a fixed time, and the
// pacing tests move a fake clock in their handlers.

#include "platform/worker/AsyncControl.h"

#include "core/KeyedCollection.h"
#include "platform/worker/WorkerRegistry.h"
#include "support/CoreWait.h"
#include "support/EventLoopWait.h"
#include "support/FakeClock.h"
#include "support/ScriptedScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Behaviour = ScannerScript::Behaviour;

// ScannerId is registered through the ScannerScript of each scanner fixture, and LambdaId through
// RegisterLambda with the methods of the test at hand.
const QString ScannerId = QStringLiteral("AsyncControl_Test.clsScanner");
const QString LambdaId = QStringLiteral("AsyncControl_Test.clsLambda");
const QString Prefix = QStringLiteral("198.51.100.");
// How long a test waits for what a worker thread does: only a bound for a broken test, long
// enough for the busiest machine.
constexpr int LongMs = 60000;

// A worker whose methods each test writes in place.
class LambdaWorker final : public WorkerObject {
public:
    using Method = std::function<WorkerCallResult(LambdaWorker&, WorkerArgs&)>;
    // The name-to-method map is taken at construction. Each method receives the worker itself, so
    // it can emit events or set worker state from the worker's thread.
    explicit LambdaWorker(std::map<QString, Method> methods) : Methods(std::move(methods)) {}

    // An unknown name fails with code 438. Otherwise the method's own result, failure or not, is
    // returned unchanged.
    WorkerCallResult Call(const QString& name, WorkerArgs& args) override
    {
        const auto found = Methods.find(name);
        if (found == Methods.end())
            return WorkerCallResult::Failed(438, QStringLiteral("LambdaWorker"), QStringLiteral("no such method"));
        return found->second(*this, args);
    }

private:
    std::map<QString, Method> Methods;
};

void RegisterLambda(const std::map<QString, LambdaWorker::Method>& methods)
{
    // The factory captures methods by value, so every worker it makes gets its own copy of the
    // map.
    WorkerRegistry::Register(LambdaId, [methods] { return std::make_unique<LambdaWorker>(methods); });
}

QString Address(int host)
{
    return Prefix + QString::number(host);
}

// Builds the fourteen arguments of a probe. Slot 0 holds the worker index, slots 2 to 6 the
// prefix, the target, two starred copies of it and a list text, and slots 7 and 13 a settings
// collection. Slots 8 to 11 start as empty text, and slot 12 starts as a default Value, which is
// where the method leaves its found flag.
WorkerArgs ProbeArgs(const QString& target, int worker = 3)
{
    const Value settings(ObjectRef::Of(std::make_shared<KeyedCollection>()));
    const Value empty{QString()};
    return {Value(std::int32_t(worker)), Value(true), Value(Prefix), Value(target), Value(u'*' + target),
            Value(u'*' + target), Value(QStringLiteral("198.51.100.200,")), settings, empty, empty, empty,
            empty, Value(), settings};
}

// Everything the control raises, in order, as short lines ("WSend 1 198.51.100.7", "OnFinish X 2").
struct Recorder {
    // One completion as heard. OnFinish gives Ok with code 0, OnError gives its code and
    // description, and StatusDuring is the control's status read inside the handler.
    struct End {
        QString Name;
        bool Ok = false;
        int Code = 0;
        QString Description;
        std::uint64_t Id = 0;
        int StatusDuring = -1;
    };

    // Every connection uses Context as its receiver, so it ends when the Recorder is destroyed;
    // fixtures declare the Recorder after its control, so it goes first.
    explicit Recorder(AsyncControl& control) : Control(control)
    {
        auto note = [this](const char* kind, int index, const QString& what = QString()) {
            Log.push_back(std::string(kind) + ' ' + std::to_string(index) + (what.isEmpty() ? "" : ' ' + what.toStdString()));
        };
        QObject::connect(&control, &AsyncControl::WSend, &Context,
                         [=](const WSendEvent& e) { note("WSend", e.Index, e.sTarget); });
        QObject::connect(&control, &AsyncControl::NewSend, &Context, [=](const WSendEvent& e) { note("NewSend", e.Index); });
        QObject::connect(&control, &AsyncControl::ScanStatEnv, &Context,
                         [=](const ScanStatEnvEvent& e) { note("ScanStatEnv", e.ThrIndex); });
        // A completion is also kept in Ends with the status at that moment, and OnEnd lets a test
        // act from inside the handler.
        QObject::connect(&control, &AsyncControl::OnFinish, &Context, [this](const QString& name, std::uint64_t id) {
            Log.push_back("OnFinish " + name.toStdString());
            Ends.push_back({name, true, 0, {}, id, Control.Status()});
            if (OnEnd)
                OnEnd();
        });
        QObject::connect(&control, &AsyncControl::OnError, &Context,
                         [this](const QString& name, int code, const QString&, const QString& description, std::uint64_t id) {
                             Log.push_back("OnError " + name.toStdString());
                             Ends.push_back({name, false, code, description, id, Control.Status()});
                             if (OnEnd)
                                 OnEnd();
                         });
        // Ends of calls that were let go of go only to ClosedEnds, so Log and Ends never show
        // them.
        QObject::connect(&control, &AsyncControl::OnClosedFinish, &Context,
                         [this](const QString& name, std::uint64_t id, const WorkerArgs& args) {
                             ClosedEnds.push_back({name, id, args});
                         });
    }

    // Returns true once at least count completions, finished or failed, have been heard, or false
    // after LongMs of running the event loop.
    bool WaitForEnds(std::size_t count) { return RunEventsUntil([&] { return Ends.size() >= count; }, LongMs); }

    AsyncControl& Control;
    QObject Context;
    std::vector<std::string> Log;
    std::vector<End> Ends;
    std::function<void()> OnEnd;
    // The ends of calls that the control had let go of (OnClosedFinish), kept apart from the log.
    struct ClosedEnd {
        QString Name;
        std::uint64_t Id = 0;
        WorkerArgs Args;
    };
    std::vector<ClosedEnd> ClosedEnds;
};

// Returns once everything posted to this thread before the call has been handled: events that a
// worker posted before it ended have reached their control by then (raised, held or dropped).
void DeliverPosted()
{
    // The queued lambda joins the back of this thread's queue, so reached turns true only after
    // everything queued before it has run.
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(RunEventsUntil([&] { return reached; }, LongMs));
}

struct ScannerFixture : ::testing::Test {
    // Registering in the constructor makes the ProgID known before any test body creates a worker.
    // Events is declared after Control so that it connects to a control already built.
    ScannerFixture() { Script.Register(ScannerId); }

    WorkerCallResult Begin(const QString& target, std::uint64_t* id = nullptr)
    {
        WorkerArgs args = ProbeArgs(target);
        // When id is given it receives the new call's id; it stays 0 when the call is refused.
        return Control.AsyncCall(QStringLiteral("Begin_ProbeDev"), args, id);
    }

    ScannerScript Script;
    AsyncControl Control;
    Recorder Events{Control};
};

using AsyncControlScanner = ScannerFixture;

TEST_F(AsyncControlScanner, CreatesItsObjectOnAThreadOfItsOwn)
{
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusUninitialized);
    EXPECT_EQ(Control.ThreadID(), 0u);

    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
    EXPECT_TRUE(Control.HasObject());
    EXPECT_NE(Control.ThreadID(), 0u);
    // The worker's thread id differs from the test thread's kernel id, so creation started a real
    // second thread.
    EXPECT_NE(Control.ThreadID(), std::uintptr_t(::gettid()));
    EXPECT_EQ(Control.CreateWorker(ScannerId).Code, 429) << "an open worker is not created twice";
    EXPECT_EQ(Script.ObjectsCreated(), 1);
}

TEST_F(AsyncControlScanner, AProgIdThatMakesNoObjectLeavesTheWorkerUninitialized)
{
    struct Case {
        const char* Name;
        QString ProgId;
        int FailCreations;
    };
    const Case cases[] = {
        {"unknown ProgID", QStringLiteral("AsyncControl_Test.clsNobody"), 0},
        {"factory made nothing", ScannerId, 1},
    };
    for (const Case& c : cases) {
        // FailCreation(n) makes the next n creations yield nothing. The unknown-ProgID case passes
        // 0, so only the lookup fails there.
        Script.FailCreation(c.FailCreations);
        const WorkerCallResult made = Control.CreateWorker(c.ProgId);
        EXPECT_FALSE(made.Ok) << c.Name;
        EXPECT_EQ(made.Code, 429) << c.Name;
        EXPECT_EQ(made.Description, u"ActiveX component can't create object") << c.Name;
        EXPECT_EQ(Control.Status(), AsyncControl::asStatusUninitialized) << c.Name;
        EXPECT_FALSE(Control.HasObject()) << c.Name;
        // Both failures leave the control as before, with no thread, no object and an
        // uninitialized status, so the same control can be used again.
        EXPECT_EQ(Control.ThreadID(), 0u) << c.Name;
    }
    EXPECT_TRUE(Control.CreateWorker(ScannerId).Ok) << "the failure was used up";
}

TEST_F(AsyncControlScanner, BeginRunsOnACopyAndFinishHandsBackWhatTheMethodLeft)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    WorkerArgs none;
    EXPECT_FALSE(Control.AsyncCall(QStringLiteral("Finish_ProbeDev"), none).Ok) << "no call has ended yet";

    Script.Set(Address(9), Behaviour::NotFound);
    struct Case {
        int Host;
        bool Found;
    };
    // Host 7 follows the script's default and is found; host 9 is set to NotFound, so slot 12
    // comes back true and then false.
    for (const Case c : {Case{7, true}, Case{9, false}}) {
        WorkerArgs args = ProbeArgs(Address(c.Host));
        const std::size_t endsBefore = Events.Ends.size();
        ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Begin_ProbeDev"), args).Ok);
        // Slot 12, where the method leaves its found flag, stays empty in the caller's arguments
        // after Begin_.
        EXPECT_TRUE(args[12].IsEmpty()) << "the caller's arguments are not the method's";
        ASSERT_TRUE(Events.WaitForEnds(endsBefore + 1));
        EXPECT_EQ(Events.Ends.back().Name, u"ProbeDev");

        WorkerArgs results;
        // Finish_ of the method that ended hands back all fourteen arguments as the method left
        // them, with the prefix now in slot 8 and the target in slot 9.
        ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Finish_ProbeDev"), results).Ok);
        ASSERT_EQ(results.size(), 14u);
        EXPECT_EQ(results[8].ToText(), Prefix);
        EXPECT_EQ(results[9].ToText(), Address(c.Host));
        EXPECT_EQ(results[11].ToText(), u'*' + Address(c.Host));
        EXPECT_EQ(results[12], Value(c.Found)) << c.Host;
    }
    WorkerArgs other;
    EXPECT_FALSE(Control.AsyncCall(QStringLiteral("Finish_AsyncPing"), other).Ok) << "only the method that ended";
    EXPECT_EQ(Control.AsyncCall(QStringLiteral("ProbeDev"), other).Code, 438) << "neither Begin_ nor Finish_";
}

TEST_F(AsyncControlScanner, ACompletionCarriesTheIdOfTheCallItEnds)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    // Before any call the current id is 0, and each Begin_ sets it to the id it hands out.
    EXPECT_EQ(Control.CurrentCallId(), 0u);
    std::vector<std::uint64_t> started;
    for (int host = 1; host <= 3; ++host) {
        std::uint64_t id = 0;
        ASSERT_TRUE(Begin(Address(host), &id).Ok);
        EXPECT_EQ(Control.CurrentCallId(), id);
        started.push_back(id);
        ASSERT_TRUE(Events.WaitForEnds(started.size()));
        EXPECT_EQ(Events.Ends.back().Id, id);
    }
    // Ids grow with each call on the same control.
    EXPECT_LT(started[0], started[1]);
    EXPECT_LT(started[1], started[2]);
}

// A control made under the index of one let go of must not hand out the ids of that one's calls,
// whose ends may still come in.
TEST_F(AsyncControlScanner, NoTwoControlsGiveACallTheSameId)
{
    AsyncControl other;
    Recorder otherEvents{other};
    // Both controls run workers side by side, and ids are gathered from them alternately; each id
    // must be new.
    for (AsyncControl* control : {&Control, &other})
        ASSERT_TRUE(control->CreateWorker(ScannerId).Ok);
    std::vector<std::uint64_t> ids;
    for (int host = 1; host <= 2; ++host) {
        // For host n each recorder waits for n ends, because each control has had n calls by then.
        for (auto [control, events] : {std::pair{&Control, &Events}, std::pair{&other, &otherEvents}}) {
            WorkerArgs args = ProbeArgs(Address(host));
            std::uint64_t id = 0;
            ASSERT_TRUE(control->AsyncCall(QStringLiteral("Begin_ProbeDev"), args, &id).Ok);
            ASSERT_TRUE(events->WaitForEnds(static_cast<std::size_t>(host)));
            EXPECT_EQ(std::count(ids.cbegin(), ids.cend(), id), 0) << id << " was given out before";
            ids.push_back(id);
        }
    }
}

TEST_F(AsyncControlScanner, RefusesCallsUntilTheCompletionHasBeenDelivered)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    // IgnoreAbort keeps host 5's probe running until Release, so the control stays busy.
    Script.Set(Address(5), Behaviour::IgnoreAbort);
    std::uint64_t running = 0;
    ASSERT_TRUE(Begin(Address(5), &running).Ok);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusInvokingCall);

    std::uint64_t refused = 0;
    EXPECT_FALSE(Begin(Address(6), &refused).Ok);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(Control.CurrentCallId(), running);
    WorkerArgs define{Value(), Value(false), Value(), Value(true)};
    // Synchronous calls are refused too while an asynchronous call runs.
    EXPECT_FALSE(Control.Call(QStringLiteral("DefineValues"), define).Ok);

    Script.Release(Address(5));
    ASSERT_TRUE(Control.Wait(LongMs));
    // After Wait the method has ended on its thread, but its completion still sits in this
    // thread's queue, and new calls stay refused until it has been raised.
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusFiringFinishEvent) << "ended, completion not yet delivered";
    EXPECT_FALSE(Begin(Address(6)).Ok);

    bool refusedInHandler = false;
    // A new Begin_ is refused even from inside the completion handler; the control turns idle only
    // after the handler returns.
    Events.OnEnd = [&] { refusedInHandler = !Begin(Address(6)).Ok; };
    ASSERT_TRUE(Events.WaitForEnds(1));
    EXPECT_TRUE(refusedInHandler);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
    EXPECT_TRUE(Begin(Address(6)).Ok);
    EXPECT_TRUE(Events.WaitForEnds(2));
    // None of the refused attempts reached the worker, so host 6 was probed exactly once.
    EXPECT_EQ(Script.ProbeCount(Address(6)), 1);
}

TEST_F(AsyncControlScanner, WaitReturnsOnceTheRunningCallHasEnded)
{
    // Wait(0) is true with nothing running, whether there is no worker or an idle one.
    EXPECT_TRUE(Control.Wait(0)) << "no worker, nothing runs";
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    EXPECT_TRUE(Control.Wait(0));

    Script.Set(Address(5), Behaviour::IgnoreAbort);
    ASSERT_TRUE(Begin(Address(5)).Ok);
    ASSERT_TRUE(Script.WaitUntilRunning(1));
    // Wait(0) polls without blocking, and Wait(-1) blocks until the call ends.
    EXPECT_FALSE(Control.Wait(0));
    Script.Release(Address(5));
    EXPECT_TRUE(Control.Wait(-1));
    EXPECT_TRUE(Events.Log.empty()) << "Wait delivers nothing";
    EXPECT_TRUE(Events.WaitForEnds(1));
}

TEST_F(AsyncControlScanner, FrozenEventsWaitAndThenArriveInOrder)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    // Freezing before Begin_ holds every event the call raises on this thread, its completion
    // included.
    Control.SetFreezeEvents(true);
    ASSERT_TRUE(Begin(Address(7)).Ok);
    ASSERT_TRUE(Control.Wait(LongMs));
    // Delivering all that was posted shows that nothing was raised while frozen, and the control
    // still waits to fire its completion.
    DeliverPosted();
    EXPECT_TRUE(Events.Log.empty());
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusFiringFinishEvent);

    Control.SetFreezeEvents(false);
    ASSERT_TRUE(Events.WaitForEnds(1));
    const std::string target = Address(7).toStdString();
    // The held events come out in the order they were raised, with the completion after all of
    // them.
    const std::vector<std::string> expected = {"WSend -4 " + target, "WSend 0 " + target, "WSend 1 " + target,
                                               "OnFinish ProbeDev"};
    EXPECT_EQ(Events.Log, expected);
    EXPECT_EQ(Events.Ends[0].StatusDuring, AsyncControl::asStatusFiringFinishEvent);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
}

TEST_F(AsyncControlScanner, ClosingAFrozenWorkerDropsWhatItHeld)
{
    // The engine's way to close a worker: freeze, wait for the call, close, thaw.
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    Control.SetFreezeEvents(true);
    ASSERT_TRUE(Begin(Address(7)).Ok);
    EXPECT_TRUE(Control.Wait(-1));
    DeliverPosted();
    // Closing while the events are held drops them, so thawing afterwards raises none.
    EXPECT_TRUE(Control.CloseWorker(LongMs));
    Control.SetFreezeEvents(false);
    DeliverPosted();
    EXPECT_TRUE(Events.Log.empty());
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusClosed);
}

TEST_F(AsyncControlScanner, AnAbortPostedRightAfterBeginIsNotLost)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    Script.SetDefault(Behaviour::HangUntilAbort);
    // Before the method has started: the request must still reach it.
    ASSERT_TRUE(Begin(Address(4)).Ok);
    ASSERT_TRUE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
    EXPECT_TRUE(Control.Wait(LongMs));
    ASSERT_TRUE(Events.WaitForEnds(1));
    EXPECT_EQ(Events.Log.front(), "WSend -1 " + Address(4).toStdString());

    // ...and it ends with that call: the next one starts without it and waits again.
    ASSERT_TRUE(Begin(Address(5)).Ok);
    // Waiting until the method runs shows that the earlier abort was spent on the first call,
    // because this one still blocks.
    ASSERT_TRUE(Script.WaitUntilRunning(1));
    EXPECT_FALSE(Control.Wait(0));
    ASSERT_TRUE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
    EXPECT_TRUE(Control.Wait(LongMs));
    EXPECT_TRUE(Events.WaitForEnds(2));
    // The script saw one abort per call.
    EXPECT_EQ(Script.AbortsSeen(), 2);
}

TEST_F(AsyncControlScanner, PostThreadMessageNeedsARunningThread)
{
    // No thread takes messages before a worker exists or after it is closed, so posting fails
    // then.
    EXPECT_FALSE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    EXPECT_TRUE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
    EXPECT_TRUE(Control.CloseWorker(LongMs));
    EXPECT_FALSE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
}

TEST_F(AsyncControlScanner, CloseEndsTheThreadWhenTheCallLetsIt)
{
    struct Case {
        const char* Name;
        bool Call;
        Behaviour Plays;
    };
    const Case cases[] = {
        {"idle", false, Behaviour::Found},
        {"blocked until abort", true, Behaviour::HangUntilAbort},
        {"waiting for release or abort", true, Behaviour::FinishWhenReleased},
    };
    for (const Case& c : cases) {
        // Each case creates a worker anew on the same control, which a close allows.
        Script.SetDefault(c.Plays);
        ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok) << c.Name;
        if (c.Call) {
            ASSERT_TRUE(Begin(Address(8)).Ok) << c.Name;
            ASSERT_TRUE(Script.WaitUntilRunning(1)) << c.Name;
        }
        // Close aborts the running call. Both the hanging method and the releasable one end on
        // abort, so the thread exits within the bound and Close returns true.
        EXPECT_TRUE(Control.CloseWorker(LongMs)) << c.Name;
        EXPECT_EQ(Control.Status(), AsyncControl::asStatusClosed) << c.Name;
        EXPECT_FALSE(Control.HasObject()) << c.Name;
        EXPECT_EQ(Control.ThreadID(), 0u) << c.Name;
        EXPECT_EQ(Script.ObjectsAlive(), 0) << c.Name << ": the object ends with its thread";
        DeliverPosted();
        EXPECT_TRUE(Events.Log.empty()) << c.Name << ": what the aborted call raised is dropped";
    }
}

TEST_F(AsyncControlScanner, CloseAbandonsACallThatIgnoresAbortAndHearsNothingMoreFromIt)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    Script.Set(Address(5), Behaviour::IgnoreAbort);
    ASSERT_TRUE(Begin(Address(5)).Ok);
    ASSERT_TRUE(Script.WaitUntilRunning(1));

    // The bound is short because this call will not end on abort, so Close must give up on it.
    constexpr int BoundMs = 100;
    const OwnTime took; // less the waits for a core that a busy machine adds
    EXPECT_FALSE(Control.CloseWorker(BoundMs));
    // Close gives up and returns false, yet still within its bound plus slack, and it leaves the
    // control closed with no object or thread.
    EXPECT_LT(took.ElapsedMs(), BoundMs + 2000);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusClosed);
    EXPECT_FALSE(Control.HasObject());
    EXPECT_EQ(Control.ThreadID(), 0u);

    // A fresh worker on the same control must not hear the abandoned one either.
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    ASSERT_TRUE(Begin(Address(6)).Ok);
    ASSERT_TRUE(Events.WaitForEnds(1));
    // Releasing the abandoned call lets it end now, after the new worker's call. ObjectsAlive of 1
    // then means only the new worker's object remains.
    Script.ReleaseAll();
    ASSERT_TRUE(RunEventsUntil([&] { return Script.Running() == 0 && Script.ObjectsAlive() == 1; }, LongMs));
    DeliverPosted();
    // Nothing the abandoned call raised, which would carry host 5 in its text, reached the log.
    for (const std::string& line : Events.Log)
        EXPECT_EQ(line.find(Address(5).toStdString()), std::string::npos) << line;
    ASSERT_EQ(Events.Ends.size(), 1u);
    // The only completion heard is the new call's.
    EXPECT_EQ(Events.Ends[0].Id, Control.CurrentCallId());
}

// However late in its life a call is let go of, its end is heard exactly once: by OnFinish when
// that was raised before the close, else by OnClosedFinish, with what the method left in its
// arguments, whether the call still ran, had ended with its completion on its way to this thread,
// or had its completion held by a freeze.
TEST_F(AsyncControlScanner, ACallLetGoOfSaysItEndedExactlyOnceWhateverItsState)
{
    // These are four moments at which the call is let go of, from still running to its completion
    // already raised.
    enum class At { Running, CompletionPosted, CompletionHeld, CompletionRaised };
    const struct Case {
        const char* What;
        At ClosedAt;
        int Host;
    } cases[] = {
        {"the call still runs", At::Running, 11},
        {"its completion is posted to this thread", At::CompletionPosted, 12},
        {"its completion is held by a freeze", At::CompletionHeld, 13},
        {"its completion was raised", At::CompletionRaised, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Events.Ends.clear();
        Events.ClosedEnds.clear();
        // Only the running case needs a call that ignores abort, so that it outlives a close with
        // bound 0.
        Script.Set(Address(c.Host), c.ClosedAt == At::Running ? Behaviour::IgnoreAbort : Behaviour::Found);
        ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
        // Only the held case freezes the control's events.
        Control.SetFreezeEvents(c.ClosedAt == At::CompletionHeld);
        std::uint64_t id = 0;
        ASSERT_TRUE(Begin(Address(c.Host), &id).Ok);
        switch (c.ClosedAt) {
        case At::Running:
            ASSERT_TRUE(Script.WaitUntilRunning(1));
            break;
        case At::CompletionPosted:
            // Ended; nothing has run this thread's events since, so its completion waits in the queue.
            ASSERT_TRUE(Control.Wait(LongMs));
            EXPECT_EQ(Control.Status(), AsyncControl::asStatusFiringFinishEvent);
            break;
        case At::CompletionHeld:
            ASSERT_TRUE(Control.Wait(LongMs));
            DeliverPosted();
            EXPECT_EQ(Control.Status(), AsyncControl::asStatusFiringFinishEvent);
            break;
        case At::CompletionRaised:
            ASSERT_TRUE(Events.WaitForEnds(1));
            break;
        }
        // A close with bound 0 gives up on the running call at once; the return value differs by
        // case and is left unchecked.
        Control.CloseWorker(c.ClosedAt == At::Running ? 0 : LongMs);
        // A closed-finish is due in every case except the one whose completion was already raised.
        EXPECT_EQ(Control.ClosedFinishDue(), c.ClosedAt != At::CompletionRaised);
        Control.SetFreezeEvents(false);
        // Thawing and releasing let whatever was pending arrive. The waits cover both the end
        // being heard and the method having returned.
        Script.Release(Address(c.Host));
        ASSERT_TRUE(RunEventsUntil([&] { return Events.Ends.size() + Events.ClosedEnds.size() >= 1; }, LongMs));
        ASSERT_TRUE(RunEventsUntil([&] { return Script.Running() == 0; }, LongMs));
        DeliverPosted();
        // Once the end has been heard, nothing stays due.
        EXPECT_FALSE(Control.ClosedFinishDue());

        if (c.ClosedAt == At::CompletionRaised) {
            ASSERT_EQ(Events.Ends.size(), 1u);
            EXPECT_EQ(Events.Ends[0].Id, id);
            EXPECT_TRUE(Events.ClosedEnds.empty()) << "its end was heard already";
            continue;
        }
        EXPECT_TRUE(Events.Ends.empty()) << "a closed worker raises no completion";
        ASSERT_EQ(Events.ClosedEnds.size(), 1u);
        const Recorder::ClosedEnd& end = Events.ClosedEnds[0];
        EXPECT_EQ(end.Name, QStringLiteral("ProbeDev"));
        EXPECT_EQ(end.Id, id);
        ASSERT_EQ(end.Args.size(), 14u);
        EXPECT_EQ(end.Args[9].ToText(), Address(c.Host));
        // The found flag in slot 12 came from the method, so the caller still gets the results
        // after the close.
        EXPECT_EQ(end.Args[12], Value(true)) << "what the method left";
    }
}

TEST_F(AsyncControlScanner, AClosedWorkerCanBeCreatedAgain)
{
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    ASSERT_TRUE(Begin(Address(1)).Ok);
    ASSERT_TRUE(Events.WaitForEnds(1));
    EXPECT_TRUE(Control.CloseWorker(LongMs));

    // Creating after a close starts a new thread and object; of the two objects made, only one is
    // alive.
    ASSERT_TRUE(Control.CreateWorker(ScannerId).Ok);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
    EXPECT_NE(Control.ThreadID(), 0u);
    std::uint64_t id = 0;
    ASSERT_TRUE(Begin(Address(2), &id).Ok);
    ASSERT_TRUE(Events.WaitForEnds(2));
    EXPECT_TRUE(Events.Ends[1].Ok);
    EXPECT_EQ(Events.Ends[1].Id, id);
    EXPECT_GT(id, Events.Ends[0].Id) << "ids stay unique across workers of one control";
    EXPECT_EQ(Script.ObjectsCreated(), 2);
    EXPECT_EQ(Script.ObjectsAlive(), 1);
}

TEST_F(AsyncControlScanner, DestroyingTheControlClosesItsWorker)
{
    // A released target stays released, so each case probes one of its own.
    struct Case {
        Behaviour Plays;
        int Host;
    };
    for (const Case c : {Case{Behaviour::HangUntilAbort, 3}, Case{Behaviour::IgnoreAbort, 4}}) {
        Script.Set(Address(c.Host), c.Plays);
        {
            // The control goes out of scope while its call still runs, and its destructor closes
            // the worker.
            AsyncControl control;
            ASSERT_TRUE(control.CreateWorker(ScannerId).Ok);
            WorkerArgs args = ProbeArgs(Address(c.Host));
            ASSERT_TRUE(control.AsyncCall(QStringLiteral("Begin_ProbeDev"), args).Ok);
            ASSERT_TRUE(Script.WaitUntilRunning(1)) << c.Host;
        }
        Script.Release(Address(c.Host));
        // HangUntilAbort ends on the destructor's abort, and IgnoreAbort only after the Release
        // above; either way the worker's object is destroyed once the call ends.
        EXPECT_TRUE(RunEventsUntil([&] { return Script.ObjectsAlive() == 0; }, LongMs)) << c.Host;
    }
}

struct AsyncControlLambda : ::testing::Test {
    AsyncControl Control;
    Recorder Events{Control};
};

TEST_F(AsyncControlLambda, RelaysEveryKindOfEventInOrderBeforeTheCompletion)
{
    constexpr int Rounds = 40;
    // Each round raises one event of each kind, so the expected log is ordered by round: WSend,
    // NewSend and ScanStatEnv for round 0, then round 1, up to round 39.
    RegisterLambda({{QStringLiteral("Chatter"), [](LambdaWorker& self, WorkerArgs&) {
                         for (int round = 0; round < Rounds; ++round) {
                             WSendEvent w;
                             w.Index = round;
                             emit self.WSend(w);
                             emit self.NewSend(w);
                             ScanStatEnvEvent s;
                             s.ThrIndex = round;
                             emit self.ScanStatEnv(s);
                         }
                         return WorkerCallResult{};
                     }}});
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    WorkerArgs args;
    ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Begin_Chatter"), args).Ok);
    ASSERT_TRUE(Events.WaitForEnds(1));

    std::vector<std::string> expected;
    for (int round = 0; round < Rounds; ++round)
        for (const char* kind : {"WSend", "NewSend", "ScanStatEnv"})
            expected.push_back(std::string(kind) + ' ' + std::to_string(round));
    expected.push_back("OnFinish Chatter");
    EXPECT_EQ(Events.Log, expected);
    // The completion handler sees the firing status, and the control is idle once the handler has
    // returned.
    EXPECT_EQ(Events.Ends[0].StatusDuring, AsyncControl::asStatusFiringFinishEvent);
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
}

TEST_F(AsyncControlLambda, AFailedOrThrowingCallEndsWithOnError)
{
    RegisterLambda({
        {QStringLiteral("Fail"),
         [](LambdaWorker&, WorkerArgs&) {
             // Failed carries its code and description through to OnError unchanged.
             return WorkerCallResult::Failed(91, QStringLiteral("Lambda"), QStringLiteral("no object"));
         }},
        {QStringLiteral("Throw"),
         [](LambdaWorker&, WorkerArgs&) -> WorkerCallResult { throw std::runtime_error("disk on fire"); }},
        {QStringLiteral("ThrowOther"), [](LambdaWorker&, WorkerArgs&) -> WorkerCallResult { throw 7; }},
    });
    struct Case {
        QString Method;
        int Code;
        QString Description; // empty: not checked
    };
    // A thrown exception becomes code 440: a standard exception's message becomes the description,
    // and for any other thrown value the description is not checked. A method that is absent gives
    // 438.
    const Case cases[] = {
        {QStringLiteral("Fail"), 91, QStringLiteral("no object")},
        {QStringLiteral("Throw"), 440, QStringLiteral("disk on fire")},
        {QStringLiteral("ThrowOther"), 440, QString()},
        {QStringLiteral("Missing"), 438, QString()},
    };
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    for (const Case& c : cases) {
        WorkerArgs args;
        std::uint64_t id = 0;
        ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Begin_") + c.Method, args, &id).Ok) << c.Method.toStdString();
        const std::size_t ends = Events.Ends.size();
        ASSERT_TRUE(Events.WaitForEnds(ends + 1)) << c.Method.toStdString();
        const Recorder::End& end = Events.Ends.back();
        EXPECT_FALSE(end.Ok) << c.Method.toStdString();
        EXPECT_EQ(end.Name, c.Method);
        EXPECT_EQ(end.Code, c.Code) << c.Method.toStdString();
        if (!c.Description.isEmpty()) {
            EXPECT_EQ(end.Description, c.Description);
        }
        // Failed completions carry the call's id just as successful ones do.
        EXPECT_EQ(end.Id, id);
        EXPECT_EQ(end.StatusDuring, AsyncControl::asStatusFiringFinishEvent);
        EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);

        // The same failure through a synchronous call.
        EXPECT_EQ(Control.Call(c.Method, args).Code, c.Code) << c.Method.toStdString();
    }
}

TEST_F(AsyncControlLambda, CallRunsOnTheWorkerThreadAndWritesBackItsArguments)
{
    RegisterLambda({
        {QStringLiteral("Double"),
         [](LambdaWorker& self, WorkerArgs& args) {
             // Doubles slot 0, records in slot 1 whether it runs off the main thread, and sets
             // IOPending, which the control reports after the call.
             args[0] = Value(std::int32_t(args[0].TryInt32().value_or(0) * 2));
             args[1] = Value(QThread::currentThread() != qApp->thread());
             self.SetIOPending(true);
             return WorkerCallResult{};
         }},
    });
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    EXPECT_FALSE(Control.IOPending());
    WorkerArgs args{Value(std::int32_t(21)), Value()};
    ASSERT_TRUE(Control.Call(QStringLiteral("Double"), args).Ok);
    // Call writes the method's arguments back into the caller's, unlike Begin_, which runs on a
    // copy.
    EXPECT_EQ(args[0], Value(std::int32_t(42)));
    EXPECT_EQ(args[1], Value(true)) << "ran on the worker's thread";
    EXPECT_TRUE(Control.IOPending());
    EXPECT_EQ(Control.Status(), AsyncControl::asStatusIdle);
}

TEST_F(AsyncControlLambda, APreparedCallRunsFirstAndItsFailureEndsTheCall)
{
    // The order the methods ran in, on the worker's thread.
    auto order = std::make_shared<QStringList>();
    RegisterLambda({
        {QStringLiteral("Take"),
         [order](LambdaWorker&, WorkerArgs& args) {
             *order << QStringLiteral("Take");
             // Take fails with 13 when it is given no values, and that failure must keep Work from
             // running.
             return args.empty() ? WorkerCallResult::Failed(13, QStringLiteral("Lambda"), QStringLiteral("no values"))
                                 : WorkerCallResult{};
         }},
        {QStringLiteral("Work"),
         [order](LambdaWorker&, WorkerArgs&) {
             *order << QStringLiteral("Work");
             return WorkerCallResult{};
         }},
    });
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    for (const bool valuesTaken : {true, false}) {
        order->clear();
        // The prepared call carries its own arguments, either one value or none.
        const AsyncControl::PreparedCall take{QStringLiteral("Take"),
                                              valuesTaken ? WorkerArgs{Value(true)} : WorkerArgs{}};
        WorkerArgs args;
        std::uint64_t id = 0;
        ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Begin_Work"), args, &id, &take).Ok);
        const std::size_t ends = Events.Ends.size();
        ASSERT_TRUE(Events.WaitForEnds(ends + 1));
        const Recorder::End& end = Events.Ends.back();
        EXPECT_EQ(end.Id, id);
        EXPECT_EQ(end.Name, u"Work"_qs);
        // With values, Take and then Work run and the call succeeds. Without them only Take runs,
        // and its failure, code 13, is reported under Work's name and the call's id.
        EXPECT_EQ(end.Ok, valuesTaken);
        EXPECT_EQ(end.Code, valuesTaken ? 0 : 13);
        EXPECT_EQ(*order, valuesTaken ? (QStringList{u"Take"_qs, u"Work"_qs}) : QStringList{u"Take"_qs});
    }
}

TEST_F(AsyncControlLambda, TheAbortMessageWakesAMethodBlockedInWaitForAbort)
{
    std::binary_semaphore started(0);
    RegisterLambda({
        {QStringLiteral("Block"),
         [&started](LambdaWorker& self, WorkerArgs&) {
             started.release();
             // Waiting with -1 has no time limit, so only the abort message can end this method.
             self.WaitForAbort(-1);
             return WorkerCallResult{};
         }},
    });
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    WorkerArgs args;
    ASSERT_TRUE(Control.AsyncCall(QStringLiteral("Begin_Block"), args).Ok);
    // The semaphore ensures the method is already blocked before any message is posted.
    ASSERT_TRUE(started.try_acquire_for(std::chrono::milliseconds(LongMs)));
    EXPECT_FALSE(Control.Wait(0));
    // Another message does not abort; the engine's does.
    ASSERT_TRUE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, 43));
    EXPECT_FALSE(Control.Wait(0));
    ASSERT_TRUE(Control.PostThreadMessage(WorkerObject::EngineThreadMessage, 0, WorkerObject::AbortParam));
    EXPECT_TRUE(Control.Wait(LongMs));
    EXPECT_TRUE(Events.WaitForEnds(1));
}

// Each handler of a paced event takes a millisecond of the fake clock, so the budget of a turn
// holds exactly DefaultTurnBudgetMs events. The log shows each turn of the loop as "|" (a zero
// timer that fires once per pass), so the events between two of them were raised in one go.
struct AsyncControlPacing : AsyncControlLambda {
    static constexpr int Flood = 20;
    static constexpr int Batch = static_cast<int>(AsyncControl::DefaultTurnBudgetMs);

    AsyncControlPacing()
    {
        RegisterLambda({{QStringLiteral("Flood"), [](LambdaWorker& self, WorkerArgs& args) {
                             // With no arguments the method raises Flood events; otherwise it
                             // raises as many as slot 0 says, or 0 when slot 0 is not an int.
                             const int count = args.empty() ? Flood : args[0].TryInt32().value_or(0);
                             for (int i = 0; i < count; ++i) {
                                 WSendEvent e;
                                 e.Index = i;
                                 emit self.WSend(e);
                             }
                             return WorkerCallResult{};
                         }}});
        Watch(Control, Events.Log);
        Heartbeat.setInterval(0);
        QObject::connect(&Heartbeat, &QTimer::timeout, [this] { Events.Log.push_back("|"); });
        Heartbeat.start();
    }
    // The turn budget is static and shared, so every test resets it to the default whatever it
    // set.
    ~AsyncControlPacing() override { AsyncControl::SetTurnBudgetMs(AsyncControl::DefaultTurnBudgetMs); }

    void Watch(AsyncControl& control, std::vector<std::string>& log)
    {
        // Each WSend handler advances the fake clock by 1 ms, spending the turn budget, then runs
        // OnEvent with the log so the test can act.
        QObject::connect(&control, &AsyncControl::WSend, &Events.Context, [this, &log](const WSendEvent&) {
            Clock.Advance(1);
            if (OnEvent)
                OnEvent(log);
        });
    }

    // Starts the flood and lets the worker finish, so everything it raised waits for the loop.
    void FloodAndWait(AsyncControl& control, int count = Flood)
    {
        WorkerArgs args{Value(std::int32_t(count))};
        ASSERT_TRUE(control.AsyncCall(QStringLiteral("Begin_Flood"), args).Ok);
        ASSERT_TRUE(control.Wait(LongMs));
    }

    // The events raised in each go, by the lines between two turns.
    static std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& log)
    {
        // Starts with one open batch. A turn mark closes it only when it holds lines, so repeated
        // marks make no empty batches, and a trailing empty batch is dropped; for example, |, a,
        // b, |, |, c gives [a, b] and [c].
        std::vector<std::vector<std::string>> batches(1);
        for (const std::string& line : log) {
            if (line == "|") {
                if (!batches.back().empty())
                    batches.emplace_back();
            } else {
                batches.back().push_back(line);
            }
        }
        if (batches.back().empty())
            batches.pop_back();
        return batches;
    }

    static std::vector<std::string> WithoutTurns(const std::vector<std::string>& log)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line != "|")
                lines.push_back(line);
        return lines;
    }

    FakeClock Clock;
    QTimer Heartbeat;
    std::function<void(std::vector<std::string>&)> OnEvent;
};

TEST_F(AsyncControlPacing, AFloodBeyondTheBudgetComesInLaterTurnsInOrderWithItsCompletionLast)
{
    struct Case {
        std::int64_t BudgetMs;
        std::size_t LargestBatch; // events raised in one go, the completion included
        std::size_t Batches;
    };
    // With the default budget, the 20 events and the completion make 21 lines in batches of at
    // most Batch, which is 21 over Batch rounded up; with Unlimited all 21 come in one go.
    const Case cases[] = {
        {AsyncControl::DefaultTurnBudgetMs, Batch, (Flood + 1 + Batch - 1) / Batch},
        {AsyncControl::Unlimited, Flood + 1, 1},
    };
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BudgetMs);
        AsyncControl::SetTurnBudgetMs(c.BudgetMs);
        Events.Log.clear();
        const std::size_t ends = Events.Ends.size();
        FloodAndWait(Control);
        ASSERT_TRUE(Events.WaitForEnds(ends + 1));

        std::vector<std::string> expected;
        for (int i = 0; i < Flood; ++i)
            expected.push_back("WSend " + std::to_string(i));
        expected.push_back("OnFinish Flood");
        EXPECT_EQ(WithoutTurns(Events.Log), expected);
        const auto batches = Batches(Events.Log);
        EXPECT_EQ(batches.size(), c.Batches);
        for (const auto& batch : batches)
            EXPECT_LE(batch.size(), c.LargestBatch);
    }
}

TEST_F(AsyncControlPacing, WhatTheHandlersOfATurnPostIsHandledBeforeTheNextTurn)
{
    // Painting is such a posted request: it must not wait behind the flood.
    OnEvent = [this](std::vector<std::string>& log) {
        // Each handler queues a line naming the event it handled, which must land before the event
        // Batch places later, that is, within the next turn.
        const std::string line = "posted after " + log.back();
        QMetaObject::invokeMethod(
            &Events.Context, [&log, line] { log.push_back(line); }, Qt::QueuedConnection);
    };
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    FloodAndWait(Control);
    ASSERT_TRUE(Events.WaitForEnds(1));

    const std::vector<std::string> lines = WithoutTurns(Events.Log);
    const auto at = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // Only events that have a successor Batch places later are checked.
    for (int i = 0; i + Batch < Flood; ++i)
        EXPECT_LT(at("posted after WSend " + std::to_string(i)), at("WSend " + std::to_string(i + Batch))) << i;
}

TEST_F(AsyncControlPacing, AllControlsOfTheThreadShareTheBudgetAndTakeTurns)
{
    // A second control on the same thread spends the same fake clock through Watch, and its events
    // enter the shared log as Other lines.
    AsyncControl other;
    Recorder otherEvents{other};
    Watch(other, Events.Log);
    // Both logs in one, each event named by its control.
    QObject::connect(&other, &AsyncControl::WSend, &Events.Context,
                     [this](const WSendEvent& e) { Events.Log.push_back("Other " + std::to_string(e.Index)); });
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    ASSERT_TRUE(other.CreateWorker(LambdaId).Ok);
    // Both floods of 40 finish before the loop runs, so both controls hold their events at the
    // same time.
    FloodAndWait(Control, 2 * Flood);
    FloodAndWait(other, 2 * Flood);
    ASSERT_TRUE(Events.WaitForEnds(1));
    ASSERT_TRUE(otherEvents.WaitForEnds(1));

    std::size_t raised = 0;
    for (const auto& batch : Batches(Events.Log)) {
        const auto events =
            std::count_if(batch.begin(), batch.end(), [](const std::string& l) { return !l.starts_with("OnFinish"); });
        // Counting both controls' events together, no turn exceeds one budget, because the budget
        // belongs to the thread and not to each control.
        EXPECT_LE(events, Batch);
        raised += static_cast<std::size_t>(events);
    }
    // All 80 events of the two floods arrive.
    EXPECT_EQ(raised, std::size_t(4 * Flood));
    // The second control does not wait until the first has raised all it holds.
    const auto firstOther =
        std::find_if(Events.Log.begin(), Events.Log.end(), [](const std::string& l) { return l.starts_with("Other"); });
    const auto lastOwn = std::find(Events.Log.begin(), Events.Log.end(), "WSend " + std::to_string(2 * Flood - 1));
    EXPECT_LT(firstOther, lastOwn);
}

TEST_F(AsyncControlPacing, ClosingWhileEventsAreHeldDropsThemAndANewWorkerIsHeard)
{
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    FloodAndWait(Control);
    // One pass of the loop at a time, up to the first that raised something.
    QElapsedTimer bound;
    bound.start();
    // Runs the loop one pass at a time until a turn has raised something, which must be exactly
    // one budget's worth.
    while (WithoutTurns(Events.Log).empty() && bound.elapsed() < LongMs)
        QCoreApplication::processEvents();
    ASSERT_EQ(WithoutTurns(Events.Log).size(), std::size_t(Batch)) << "the rest is held";
    // Closing drops the rest of the flood that was still held.
    EXPECT_TRUE(Control.CloseWorker(LongMs));

    // At once, while the closed worker's turn is still spent and the control still waits for one.
    Events.Log.clear();
    ASSERT_TRUE(Control.CreateWorker(LambdaId).Ok);
    FloodAndWait(Control, 3);
    ASSERT_TRUE(Events.WaitForEnds(1));
    // The new worker's three events and completion all arrive; nothing of the old flood shows up,
    // and the spent turn does not hold them back.
    EXPECT_EQ(WithoutTurns(Events.Log), (std::vector<std::string>{"WSend 0", "WSend 1", "WSend 2", "OnFinish Flood"}));
}

} // namespace
