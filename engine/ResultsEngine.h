#pragma once
// What the result handlers ask of the engine: the run's abort, the scan groups' sweep stamps and
// counts, the tasks the workers run, the strip and its event window, and the hand-over of the
// devices the scanner's sweep found. The engine implements it; the handlers see nothing else of it.

#include "core/OleDate.h"
#include "engine/ScanQueue.h"
#include "scanner/ProbeProtocol.h"

#include <QString>
#include <cstdint>
#include <optional>

class EngineStrip;
class ScanSources;

class ResultsEngine {
public:
    virtual ~ResultsEngine() = default;

    // What the sweep found in the neighbour (ARP) table for a group: entries, and entries
    // without hardware address.
    struct ArpCounts {
        int Entries = 0;
        int Invalid = 0;
    };
    // The task a worker runs, as its events need it.
    struct RunningTask {
        QString TaskKey;
        QString BrowserKey;
        // The sweep heard the host answer a ping: the task was counted as pingable, not as
        // detecting, when it started.
        bool CountedPingable = false;
    };

    // Whether the user's Abort is being carried out.
    virtual bool AbortRequested() const = 0;
    // The group the IP map shows ("" for none).
    virtual const QString& IPMapGroup() const = 0;
    virtual void MarkGroupSweepStarted(const QString& group, const OleDate& at, std::int64_t tick) = 0;
    virtual void MarkGroupSweepEnded(const QString& group, const OleDate& at) = 0;
    // When the group's sweep started; nullopt when it has no start stamp.
    virtual std::optional<OleDate> GroupSweepStartedAt(const QString& group) const = 0;
    virtual void CountSweptHosts(const QString& group, int hosts, std::int64_t tick) = 0;
    // Nullopt for a group without counter row (its sweep is over).
    virtual void SetGroupArpCounts(const QString& group, ArpCounts counts) = 0;
    virtual std::optional<ArpCounts> GroupArpCounts(const QString& group) const = 0;
    // A presence check of the group timed out: the group's timeout count after it, 0 when the
    // group has no counter row.
    virtual int CountPresenceTimeout(const QString& group) = 0;
    // Nullopt when the worker runs none.
    virtual std::optional<RunningTask> RunningTaskOf(int worker) const = 0;
    // The hand-over of a host the scanner's sweep found, and the presence check of one it did not
    // hear from (as SweepEngine's).
    virtual int HostFound(const QString& group, const QString& address, const std::optional<DiscoveryRecord>& record,
                          ScanQueue queue, SweptTally tally, TaskOrigin origin) = 0;
    virtual void CheckPresence(const QString& group, const QString& target, const DiscoveryRecord& record) = 0;
    // The browser's columns are fitted at most once per `everyMs`: true, and the stamp moved to
    // `now`, when a fit is due.
    virtual bool TakeAutowidthTurn(std::int64_t now, std::int64_t everyMs) = 0;
    // The scanner's event rate is measured over windows; the engine backs off while one is young.
    virtual std::int64_t EventWindowStart() const = 0;
    virtual void OpenEventWindow(std::int64_t at) = 0;
    // The strip's labels and lights the handlers write.
    virtual EngineStrip& Strip() = 0;
    virtual ScanSources& SourceCounts() = 0;

protected:
    ResultsEngine() = default;
    ResultsEngine(const ResultsEngine&) = default;
    ResultsEngine& operator=(const ResultsEngine&) = default;
};
