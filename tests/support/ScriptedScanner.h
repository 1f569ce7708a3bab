#pragma once
// A scanner that sends nothing: each target gets the behaviour the test's script gives it, the
// object raises the events a real scanner raises for it, and the script records what the engine
// handed over. One script per test; the objects it makes run on their worker threads, several at
// once, so the script is thread-safe throughout.
//
// Methods by name:
//   DefineValues (record, flag, settings, first probe): recorded; fails when scripted to.
//   ProbeDev (14 arguments: worker index, loaded flag, group prefix, target, browser key, master
//     key, local addresses, settings, four empty texts, an empty value, settings again): plays the
//     target's behaviour and leaves the group prefix in [8], the target in [9], the master key in
//     [11], True (found) or False in [12] and True in [10] when it stored the record.
//   AsyncPing (group prefix, "nothing", "256", first probe, settings): a sweep of the prefix that
//     reports each scripted live host of it in a "Ping" table of its own, then "PSRangeDone" with
//     every other address of the prefix silent; the tables are shaped as the scanner's ([field][row]
//     with a summary row).
// Tests using it link quarvelin_platform_worker (through quarvelin_test_support).

#include "platform/worker/WorkerObject.h"
#include "core/DiscoveryRecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class ScannerScript {
public:
    enum class Behaviour {
        Found,              // start, progress "50", "Done" with the record, then OK
        NotFound,           // Index -1, then OK
        Fail,               // the call fails (FailCode)
        FailDefineValues,   // DefineValues fails for a record naming the target; the probe finds it
        HangUntilAbort,     // blocks in poll() on the wake descriptor; on abort Index -1, then OK
        IgnoreAbort,        // blocks until Release(target)/ReleaseAll, whatever abort says; then Found
        FinishWhenReleased, // blocks until released or aborted, then Found
        StoreUntilReleased, // Found's events, then blocks until released whatever abort says, as a
                            // record waiting for another program's lock on the database; then OK,
                            // the record stored
        StoreFailsWhenReleased, // as StoreUntilReleased, the record not stored in the end
    };
    static constexpr int FailCode = 5;

    // What one DefineValues call received.
    struct DefineValuesCall {
        std::optional<DiscoveryRecord> Record;
        Value Settings;
        Value FirstProbe;
    };
    // The settings collection a call saw (DefineValues, ProbeDev or AsyncPing), with its target
    // (the record's address for DefineValues, the prefix for AsyncPing).
    struct CallSeen {
        QString Method;
        QString Target;
        Value Settings;
    };

    ScannerScript();
    // Releases every blocked call and unregisters the ProgIDs this script registered.
    ~ScannerScript();
    ScannerScript(const ScannerScript&) = delete;
    ScannerScript& operator=(const ScannerScript&) = delete;

    // Makes `progId` create scanners that play this script.
    void Register(const QString& progId);
    // The next `times` creations make no object.
    void FailCreation(int times);

    void SetDefault(Behaviour behaviour);
    // `target` is an address, or a prefix ("10.0.0."): a sweep of a prefix set to
    // FinishWhenReleased holds after its replies until released or aborted.
    void Set(const QString& target, Behaviour behaviour);
    // The next `times` probes of target fail; later ones play its behaviour.
    void FailTimes(const QString& target, int times);
    // The next `times` DefineValues calls fail, whatever their record.
    void FailDefineValuesTimes(int times);
    // Addresses that answer an AsyncPing sweep of their prefix.
    void SetLiveHosts(const QStringList& hosts);
    // Whether a found device's record lists its own address, as its own multicast DNS answer
    // would (its network then becomes a scan source); it does unless set otherwise.
    void SetRecordsListTheTarget(bool listed);

    // A released target stays released: later calls of it do not block either.
    void Release(const QString& target);
    void ReleaseAll();

    int ProbeCount(const QString& target) const;
    int ProbeCount() const;
    std::vector<DefineValuesCall> DefineValuesCalls() const;
    std::vector<CallSeen> Calls() const;
    // ProbeDev and AsyncPing calls running now, and the most that ever ran at once.
    int Running() const;
    int MaxRunning() const;
    // Calls sitting in a blocking wait that nothing has ended yet (released or aborted ones
    // still waking count out), so a test knows every other call is on its way to finish.
    int Stuck() const;
    // Calls that ended with an abort request standing.
    int AbortsSeen() const;
    int ObjectsCreated() const;
    int ObjectsAlive() const;
    // Waits (no event loop) until at least `count` calls run; false when limitMs passed first.
    bool WaitUntilRunning(int count, int limitMs = 10000) const;

    struct State;

private:
    std::shared_ptr<State> Shared;
    QStringList Registered;
};

class ScriptedScanner final : public WorkerObject {
public:
    explicit ScriptedScanner(std::shared_ptr<ScannerScript::State> script);
    ~ScriptedScanner() override;

    WorkerCallResult Call(const QString& name, WorkerArgs& args) override;

private:
    WorkerCallResult DefineValues(WorkerArgs& args);
    WorkerCallResult ProbeDev(WorkerArgs& args);
    WorkerCallResult AsyncPing(WorkerArgs& args);
    // Blocks until the wake descriptor is readable (abort) or the script is released; true on abort.
    bool BlockUntilAbort();
    void BlockUntilReleased(const QString& target, bool orAbort);
    void SendFound(const WSendEvent& base);

    std::shared_ptr<ScannerScript::State> Script;
};
