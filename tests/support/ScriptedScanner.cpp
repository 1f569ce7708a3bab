/*
 * Implements the scripted scanner. A ScannerScript and every ScriptedScanner it creates share one
 * State behind a single mutex. Register puts a factory in WorkerRegistry that builds scanners
 * holding that State. Each scanner's Call records what it was handed, plays the target's
 * behaviour, raises WSend events and writes the outcome back into the arguments. Blocking waits
 * list themselves in State::Waiting so Stuck can count them. Release and ReleaseAll wake waiters
 * through the condition variable, and ReleaseAll also wakes them through an eventfd; the script's
 * destructor unregisters its ProgIDs and then releases everything.
 */
#include "support/ScriptedScanner.h"

#include "core/KeyedCollection.h"
#include "platform/worker/WorkerRegistry.h"
#include "scanner/DeviceRecord.h"
#include "scanner/ProbeProtocol.h"
#include "scanner/ResultTable.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

namespace Field = ProbeProtocol::SweepField;
namespace Summary = ProbeProtocol::SweepSummary;

// The error code returned when the protocol reader cannot parse a call's arguments.
constexpr int WrongArgsCode = 450;
// How often a call that waits for a release looks at the abort flag too.
constexpr auto AbortLookInterval = std::chrono::milliseconds(2);

QString SourceName()
{
    return QStringLiteral("ScriptedScanner");
}

WorkerCallResult WrongArgs(const QString& method)
{
    // DefineValues, ProbeDev and AsyncPing use this when their arguments do not parse, and the
    // message names the method.
    return WorkerCallResult::Failed(WrongArgsCode, SourceName(), QStringLiteral("Wrong number of arguments for ") + method);
}

// The address a discovery record names.
QString RecordTarget(const std::optional<DiscoveryRecord>& record)
{
    // A missing record gives an empty target, so DefineValues records "" and looks up the
    // behaviour set for "".
    return record ? record->Address : QString();
}

} // namespace

// Held through shared_ptr by the script, by the registered factory and by each scanner, so a
// scanner that outlives the script still has valid state.
struct ScannerScript::State {
    // Guards every field below; it is mutable so the const query methods of the script can lock
    // it.
    mutable std::mutex Mutex;
    // Notified when Running changes and on each release, which wakes WaitUntilRunning and
    // BlockUntilReleased.
    mutable std::condition_variable Changed;

    Behaviour Default = Behaviour::Found;
    QHash<QString, Behaviour> Behaviours;
    // Checked before Behaviours, so scripted failures come first and the set behaviour plays after
    // them.
    QHash<QString, int> FailsLeft;
    int DefineValuesFailsLeft = 0;
    int CreationFailsLeft = 0;
    QStringList LiveHosts;
    bool RecordsListTheTarget = true;
    // Only ever grows, so a released target stays released for later calls.
    QSet<QString> Released;
    bool AllReleased = false;
    // Readable once everything is released, so a call blocked in poll() leaves too.
    int ReleaseFd = -1;

    // Counts ProbeDev calls per target, including calls that fail.
    QHash<QString, int> Probes;
    int ProbesTotal = 0;
    std::vector<DefineValuesCall> DefineValues;
    std::vector<CallSeen> Calls;
    int Running = 0;
    int MaxRunning = 0;
    // The calls sitting in a blocking wait now, with what lets each go on.
    struct Wait {
        const WorkerObject* Call;
        QString Target;       // empty: released by ReleaseAll only
        bool LeavesOnAbort;
    };
    std::vector<Wait> Waiting;
    int AbortsSeen = 0;
    int Created = 0;
    int Alive = 0;

    // Nonblocking and close-on-exec; if eventfd fails the descriptor is -1, and BlockUntilAbort
    // then falls back to timed abort checks.
    State() : ReleaseFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~State()
    {
        if (ReleaseFd >= 0)
            ::close(ReleaseFd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The caller must hold Mutex.
    bool IsReleased(const QString& target) const { return AllReleased || Released.contains(target); }

    // Which behaviour the next probe of target plays; counts down a scripted failure.
    Behaviour TakeBehaviour(const QString& target)
    {
        if (int& fails = FailsLeft[target]; fails > 0) {
            --fails;
            return Behaviour::Fail;
        }
        return Behaviours.value(target, Default);
    }

    void ReleaseEverything()
    {
        {
            // AllReleased and the eventfd write happen under the lock, so BlockUntilAbort, which
            // checks the flag under the lock and then polls, cannot miss the release.
            std::lock_guard lock(Mutex);
            AllReleased = true;
            if (ReleaseFd >= 0) {
                const std::uint64_t one = 1;
                // The result is ignored because the eventfd counter only needs to be nonzero.
                [[maybe_unused]] const auto written = ::write(ReleaseFd, &one, sizeof one);
            }
        }
        // Notified after unlocking, so waiters can take the mutex as soon as they wake.
        Changed.notify_all();
    }
};

ScannerScript::ScannerScript() : Shared(std::make_shared<State>()) {}

ScannerScript::~ScannerScript()
{
    // Unregisters first, so no new scanner is made, and only then releases the calls that are
    // still blocked.
    for (const QString& progId : Registered)
        WorkerRegistry::Register(progId, {});
    Shared->ReleaseEverything();
}

void ScannerScript::Register(const QString& progId)
{
    Registered.push_back(progId);
    // The lambda keeps its own copy of the shared_ptr, so State lives as long as the registry
    // holds the factory.
    WorkerRegistry::Register(progId, [state = Shared]() -> std::unique_ptr<WorkerObject> {
        {
            std::lock_guard lock(state->Mutex);
            // The lock is dropped before make_unique because the ScriptedScanner constructor locks
            // the same non-recursive mutex.
            if (state->CreationFailsLeft > 0) {
                --state->CreationFailsLeft;
                return nullptr;
            }
        }
        return std::make_unique<ScriptedScanner>(state);
    });
}

void ScannerScript::FailCreation(int times)
{
    std::lock_guard lock(Shared->Mutex);
    // Replaces the remaining count rather than adding to it. FailDefineValuesTimes does the same.
    Shared->CreationFailsLeft = times;
}

void ScannerScript::SetDefault(Behaviour behaviour)
{
    std::lock_guard lock(Shared->Mutex);
    Shared->Default = behaviour;
}

void ScannerScript::Set(const QString& target, Behaviour behaviour)
{
    std::lock_guard lock(Shared->Mutex);
    // insert replaces any behaviour already set for the target.
    Shared->Behaviours.insert(target, behaviour);
}

void ScannerScript::FailTimes(const QString& target, int times)
{
    std::lock_guard lock(Shared->Mutex);
    Shared->FailsLeft.insert(target, times);
}

void ScannerScript::FailDefineValuesTimes(int times)
{
    std::lock_guard lock(Shared->Mutex);
    Shared->DefineValuesFailsLeft = times;
}

void ScannerScript::SetLiveHosts(const QStringList& hosts)
{
    std::lock_guard lock(Shared->Mutex);
    Shared->LiveHosts = hosts;
}

void ScannerScript::SetRecordsListTheTarget(bool listed)
{
    std::lock_guard lock(Shared->Mutex);
    Shared->RecordsListTheTarget = listed;
}

void ScannerScript::Release(const QString& target)
{
    {
        std::lock_guard lock(Shared->Mutex);
        Shared->Released.insert(target);
    }
    // Release does not touch the eventfd, so a HangUntilAbort call polling it is released only by
    // ReleaseAll.
    Shared->Changed.notify_all();
}

void ScannerScript::ReleaseAll()
{
    Shared->ReleaseEverything();
}

int ScannerScript::ProbeCount(const QString& target) const
{
    std::lock_guard lock(Shared->Mutex);
    // An unseen target gives 0.
    return Shared->Probes.value(target);
}

int ScannerScript::ProbeCount() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->ProbesTotal;
}

std::vector<ScannerScript::DefineValuesCall> ScannerScript::DefineValuesCalls() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->DefineValues;
}

std::vector<ScannerScript::CallSeen> ScannerScript::Calls() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->Calls;
}

int ScannerScript::Running() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->Running;
}

int ScannerScript::Stuck() const
{
    std::lock_guard lock(Shared->Mutex);
    // A wait with an empty target counts as released only after ReleaseAll. A wait leaves on abort
    // only if it was entered with LeavesOnAbort and its call's abort flag is up. Any other
    // unreleased wait is stuck.
    return static_cast<int>(std::count_if(Shared->Waiting.cbegin(), Shared->Waiting.cend(), [&](const State::Wait& w) {
        const bool released = w.Target.isEmpty() ? Shared->AllReleased : Shared->IsReleased(w.Target);
        return !released && !(w.LeavesOnAbort && w.Call->AbortRequested());
    }));
}

int ScannerScript::MaxRunning() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->MaxRunning;
}

int ScannerScript::AbortsSeen() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->AbortsSeen;
}

int ScannerScript::ObjectsCreated() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->Created;
}

int ScannerScript::ObjectsAlive() const
{
    std::lock_guard lock(Shared->Mutex);
    return Shared->Alive;
}

bool ScannerScript::WaitUntilRunning(int count, int limitMs) const
{
    std::unique_lock lock(Shared->Mutex);
    // Returns the predicate's value when the wait ends, so a timeout with enough calls running
    // still gives true.
    return Shared->Changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                    [&] { return Shared->Running >= count; });
}

ScriptedScanner::ScriptedScanner(std::shared_ptr<ScannerScript::State> script) : Script(std::move(script))
{
    std::lock_guard lock(Script->Mutex);
    // Created never decreases; Alive drops again in the destructor, so tests can see whether
    // objects were freed.
    ++Script->Created;
    ++Script->Alive;
}

ScriptedScanner::~ScriptedScanner()
{
    std::lock_guard lock(Script->Mutex);
    --Script->Alive;
}

// Lists a call among the waiting ones for as long as it waits.
class WaitEntry {
public:
    // `lockHere`: the caller does not hold the script's mutex.
    WaitEntry(ScannerScript::State& state, ScannerScript::State::Wait wait, bool lockHere = false)
        : Script(state), Call(wait.Call), LockHere(lockHere)
    {
        // Moves the wait into the list. With lockHere the push happens under the script's mutex;
        // otherwise the caller must already hold it.
        const auto add = [&] { Script.Waiting.push_back(std::move(wait)); };
        if (LockHere) {
            std::lock_guard lock(Script.Mutex);
            add();
        } else {
            add();
        }
    }
    ~WaitEntry()
    {
        const auto remove = [&] {
            // Removes by call pointer, which relies on each call sitting in at most one wait at a
            // time.
            std::erase_if(Script.Waiting, [&](const ScannerScript::State::Wait& w) { return w.Call == Call; });
        };
        if (LockHere) {
            std::lock_guard lock(Script.Mutex);
            remove();
        } else {
            remove();
        }
    }
    WaitEntry(const WaitEntry&) = delete;
    WaitEntry& operator=(const WaitEntry&) = delete;

private:
    ScannerScript::State& Script;
    const WorkerObject* Call;
    bool LockHere;
};

WorkerCallResult ScriptedScanner::Call(const QString& name, WorkerArgs& args)
{
    if (name == u"DefineValues")
        return DefineValues(args);
    if (name != u"ProbeDev" && name != u"AsyncPing")
        return WorkerCallResult::Failed(438, SourceName(), QStringLiteral("Object doesn't support this property or method"));

    // Counted while the call runs, so tests see how many the engine keeps going at once.
    {
        std::lock_guard lock(Script->Mutex);
        // The increment comes before the max. Example: with two calls running, a third makes
        // Running 3 and raises MaxRunning from 2 to 3. DefineValues returns earlier and is never
        // counted.
        Script->MaxRunning = std::max(Script->MaxRunning, ++Script->Running);
    }
    Script->Changed.notify_all();
    const WorkerCallResult result = name == u"ProbeDev" ? ProbeDev(args) : AsyncPing(args);
    {
        std::lock_guard lock(Script->Mutex);
        --Script->Running;
        // Counts every call that ends while an abort request stands, including one whose behaviour
        // finished normally.
        if (AbortRequested())
            ++Script->AbortsSeen;
    }
    Script->Changed.notify_all();
    return result;
}

WorkerCallResult ScriptedScanner::DefineValues(WorkerArgs& args)
{
    const std::optional<ProbeProtocol::Definition> definition = ProbeProtocol::ReadDefineValues(args);
    if (!definition)
        return WrongArgs(ProbeProtocol::DefineValues);
    const QString target = RecordTarget(definition->Discovery);
    std::lock_guard lock(Script->Mutex);
    // The record and the call are logged even when the call is then scripted to fail.
    Script->DefineValues.push_back({definition->Discovery, definition->Settings, Value(definition->FirstProbe)});
    Script->Calls.push_back({ProbeProtocol::DefineValues, target, definition->Settings});
    // Reads Behaviours directly rather than through TakeBehaviour, so FailTimes counts neither
    // affect DefineValues nor get used up by it.
    bool fail = Script->Behaviours.value(target, Script->Default) == ScannerScript::Behaviour::FailDefineValues;
    // The counter is used up even when the behaviour alone would already fail.
    if (Script->DefineValuesFailsLeft > 0) {
        --Script->DefineValuesFailsLeft;
        fail = true;
    }
    if (fail)
        return WorkerCallResult::Failed(ScannerScript::FailCode, SourceName(),
                                        QStringLiteral("Scripted DefineValues failure for ") + target);
    return {};
}

WorkerCallResult ScriptedScanner::ProbeDev(WorkerArgs& args)
{
    const std::optional<ProbeProtocol::ProbeCall> call = ProbeProtocol::ReadProbeDev(args);
    if (!call)
        return WrongArgs(ProbeProtocol::ProbeDev);
    const QString prefix = call->Request.Group;
    const QString target = call->Request.Target;
    const QString masterKey = call->Request.AssetKey;

    ScannerScript::Behaviour behaviour;
    {
        std::lock_guard lock(Script->Mutex);
        // Counted before the behaviour plays, so a scripted failure still counts as a probe.
        ++Script->Probes[target];
        ++Script->ProbesTotal;
        Script->Calls.push_back({ProbeProtocol::ProbeDev, target, call->Settings});
        behaviour = Script->TakeBehaviour(target);
    }

    WSendEvent base;
    base.sSubName = ProbeProtocol::ProbeDev;
    base.sCaseName = prefix;
    base.sTarget = target;
    // The browser key is the target with a leading '*', here and in AsyncPing's ping events.
    base.sKey = u'*' + target;
    base.sMastKey = masterKey;
    base.iThrdInd = call->WorkerIndex;

    bool found = true;
    switch (behaviour) {
    case ScannerScript::Behaviour::Fail:
        // Returns before any event is raised or any outcome written.
        return WorkerCallResult::Failed(ScannerScript::FailCode, SourceName(),
                                        QStringLiteral("Scripted probe failure for ") + target);
    case ScannerScript::Behaviour::HangUntilAbort:
        // Whether the wait ended by abort or by ReleaseAll, the probe reports not found.
        BlockUntilAbort();
        found = false;
        break;
    case ScannerScript::Behaviour::NotFound:
        found = false;
        break;
    case ScannerScript::Behaviour::IgnoreAbort:
        BlockUntilReleased(target, false);
        break;
    case ScannerScript::Behaviour::FinishWhenReleased:
        BlockUntilReleased(target, true);
        break;
    case ScannerScript::Behaviour::StoreUntilReleased:
    // Both raise the found events before blocking, and only StoreUntilReleased reports the record
    // stored.
    case ScannerScript::Behaviour::StoreFailsWhenReleased:
        SendFound(base);
        BlockUntilReleased(target, false);
        ProbeProtocol::WriteOutcome(args, {prefix, target, masterKey, true,
                                           behaviour == ScannerScript::Behaviour::StoreUntilReleased});
        return {};
    case ScannerScript::Behaviour::Found:
    case ScannerScript::Behaviour::FailDefineValues:
        break;
    }

    if (found) {
        SendFound(base);
    } else {
        WSendEvent notFound = base;
        notFound.Index = -1;
        notFound.sSubCase = QStringLiteral("NotFound");
        emit WSend(notFound);
    }
    // Written without the stored flag; only the Store behaviours pass it.
    ProbeProtocol::WriteOutcome(args, {prefix, target, masterKey, found});
    return {};
}

void ScriptedScanner::SendFound(const WSendEvent& base)
{
    WSendEvent start = base;
    // The three events carry Index -4, 0 and 1 in that order, and all copy the probe's keys from
    // base.
    start.Index = -4;
    start.sSubCase = QStringLiteral("Start");
    emit WSend(start);

    WSendEvent progress = base;
    progress.Index = 0;
    progress.sSubCase = QStringLiteral("Progress");
    progress.vOut = Value(QStringLiteral("50"));
    emit WSend(progress);

    auto record = std::make_shared<DeviceRecord>();
    {
        std::lock_guard lock(Script->Mutex);
        if (Script->RecordsListTheTarget)
            record->IPs = QStringList{base.sTarget};
    }
    record->AssetName = QStringLiteral("HOST-") + base.sTarget.section(u'.', -1);
    WSendEvent done = base;
    done.Index = 1;
    done.sSubCase = QStringLiteral("Done");
    done.vOut = Value(true);
    done.Record = std::move(record);
    emit WSend(done);
}

WorkerCallResult ScriptedScanner::AsyncPing(WorkerArgs& args)
{
    const std::optional<ProbeProtocol::ProbeCall> call = ProbeProtocol::ReadAsyncPing(args);
    if (!call)
        return WrongArgs(ProbeProtocol::AsyncPing);
    const QString prefix = call->Request.Group;
    QStringList live;
    {
        std::lock_guard lock(Script->Mutex);
        // Logs the prefix as the call's target.
        Script->Calls.push_back({ProbeProtocol::AsyncPing, prefix, call->Settings});
        for (const QString& host : Script->LiveHosts)
            if (host.startsWith(prefix))
                live.push_back(host);
    }

    WSendEvent base;
    base.sSubName = ProbeProtocol::AsyncPing;
    base.sCaseName = prefix;
    base.sMastKey = prefix;
    base.sTarget = call->Request.Target;

    WSendEvent start = base;
    start.sSubCase = QStringLiteral("Start");
    emit WSend(start);

    // Each live host answers in a "Ping" event of its own: a table of its reply row and the summary
    // row, which holds the percent of the sweep done.
    for (int n = 0; n < live.size(); ++n) {
        // Replies already sent stay sent when an abort stops the loop.
        if (AbortRequested())
            break;
        const QString& host = live[n];
        ResultTable::Row reply;
        reply[Field::Address] = Value(host);
        reply[Field::Pingable] = Value(true);
        reply[Field::IcmpStatus] = Value(std::int32_t{0});
        reply[Field::ReplyMs] = Value(std::int32_t{1});
        reply[Field::ReplyTTL] = Value(std::int32_t{64});
        reply[Field::Found] = Value(true);
        reply[Field::Tries] = Value(std::int32_t{1});
        ResultTable::Row summary;
        // Integer division. Example: three live hosts give 33, 66 and 100.
        summary[Summary::Percent] = Value(std::int32_t((n + 1) * 100 / live.size()));
        WSendEvent ping = base;
        ping.sSubCase = QStringLiteral("Ping");
        ping.sTarget = host;
        ping.sKey = u'*' + host;
        ping.vOut = ResultTable::Make({reply}, summary);
        emit WSend(ping);
    }

    // A sweep scripted to hold (its prefix set to FinishWhenReleased) goes on after its replies
    // until released or aborted, as a real sweep waits out its silent addresses.
    bool holds = false;
    {
        std::lock_guard lock(Script->Mutex);
        // Reads Behaviours, not Default, so SetDefault(FinishWhenReleased) never makes a sweep
        // hold.
        holds = Script->Behaviours.value(prefix) == ScannerScript::Behaviour::FinishWhenReleased
            && Script->Behaviours.contains(prefix);
    }
    if (holds)
        BlockUntilReleased(prefix, true);

    // Every other address of the prefix stayed silent, with no MAC known. A sweep cut short names
    // none. The summary row: the sweep's duration, no invalid neighbour entries and one learned
    // entry per live host.
    std::vector<ResultTable::Row> silent;
    // Covers the final parts 1 through 254 and checks abort at each step. Example: prefix
    // "10.0.0." with one live host gives 253 silent rows.
    for (int n = 1; n <= 254 && !AbortRequested(); ++n) {
        const QString address = prefix + QString::number(n);
        // An exact match, so only the live hosts themselves are skipped.
        if (live.contains(address))
            continue;
        ResultTable::Row row;
        row[Field::Address] = Value(address);
        silent.push_back(std::move(row));
    }
    ResultTable::Row summary;
    summary[Summary::DurationMs] = Value(std::int32_t{0});
    summary[Summary::InvalidEntries] = Value(std::int32_t{0});
    summary[Summary::LearnedEntries] = Value(std::int32_t(live.size()));
    WSendEvent done = base;
    // Only the method name changes; the event keeps the request's target and the prefix as master
    // key.
    done.sSubName = ProbeProtocol::RangeDone;
    done.vOut = ResultTable::Make(silent, summary);
    emit WSend(done);
    return {};
}

bool ScriptedScanner::BlockUntilAbort()
{
    // The way a real probe waits on its sockets: poll() with the wake descriptor beside them.
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {Script->ReleaseFd, POLLIN, 0}};
    // Entered with an empty target, so Stuck treats only ReleaseAll as releasing it. lockHere is
    // set because this thread does not hold the mutex here.
    const WaitEntry entry(*Script, {this, QString(), true}, true);
    while (!AbortRequested()) {
        {
            std::lock_guard lock(Script->Mutex);
            // A ReleaseAll ends the wait without an abort.
            if (Script->AllReleased)
                return false;
        }
        // If either descriptor is missing, the wait falls back to checking abort every
        // AbortLookInterval.
        if (fds[0].fd < 0 || fds[1].fd < 0) {
            WaitForAbort(std::chrono::milliseconds(AbortLookInterval).count());
            continue;
        }
        ::poll(fds, 2, -1);
    }
    return true;
}

void ScriptedScanner::BlockUntilReleased(const QString& target, bool orAbort)
{
    // The lock is taken before the WaitEntry, so the entry is destroyed first, while the mutex is
    // still held, which is why it is built without lockHere.
    std::unique_lock lock(Script->Mutex);
    WaitEntry entry(*Script, {this, target, orAbort});
    while (!Script->IsReleased(target)) {
        // Abort does not notify Changed, so waits that honour abort wake every AbortLookInterval
        // to check it. The others sleep until Release or ReleaseAll notifies.
        if (orAbort && AbortRequested())
            break;
        if (orAbort)
            Script->Changed.wait_for(lock, AbortLookInterval);
        else
            Script->Changed.wait(lock);
    }
}
