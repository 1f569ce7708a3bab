#pragma once
// What the ping sweep asks of the engine: the scan groups its sweeps belong to, the probe tasks of
// the hosts it finds, the sweep's counts and the sources tree's counts. The engine implements it;
// the sweep sees nothing else of the engine.

#include "core/OleDate.h"
#include "engine/ScanQueue.h"
#include "scanner/ProbeProtocol.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class ScanSources;

class SweepEngine {
public:
    virtual ~SweepEngine() = default;

    // The group the IP map shows ("" for none).
    virtual const QString& IPMapGroup() const = 0;
    // Whether the group is queued or being scanned (it has its counter row).
    virtual bool HasScanGroup(const QString& group) const = 0;
    // Whether the group has had a probe task queued.
    virtual bool GroupQueuedProbes(const QString& group) const = 0;
    // A group whose sweep found nothing and queued nothing is dropped.
    virtual void DropScanGroup(const QString& group) = 0;
    // A sweep of the group started, or ended, at `at` (local time); `tick` is the Clock's now, the
    // last sign of discovery.
    virtual void MarkGroupSweepStarted(const QString& group, const OleDate& at, std::int64_t tick) = 0;
    virtual void MarkGroupSweepEnded(const QString& group, const OleDate& at) = 0;
    // `hosts` more addresses of the group were swept (its counter and the run's), at `tick`.
    virtual void CountSweptHosts(const QString& group, int hosts, std::int64_t tick) = 0;
    // The group's sweep is over with `hosts` addresses swept.
    virtual void SetGroupSweptHosts(const QString& group, int hosts) = 0;
    // The targets of the group's running tasks from one queue, in table order.
    virtual QStringList RunningTargets(const QString& group, ScanQueue queue) const = 0;
    // Queues the request on `queue`, under `key` or, when that is empty, under its kind, group and
    // target joined.
    virtual void AddTask(const ProbeRequest& request, TaskSettingsUse settings, ScanQueue queue,
                         const QString& key = QString()) = 0;
    // The group-row commands that sweep a group again: off while a sweep runs.
    virtual void SetRefreshCommandsEnabled(bool enabled) = 0;
    // A group's discovery has ended: a group with nothing left to do completes now.
    virtual void DiscoveryEnded(const QString& group) = 0;
    // The counts the sources tree shows per group.
    virtual ScanSources& SourceCounts() = 0;

protected:
    SweepEngine() = default;
    SweepEngine(const SweepEngine&) = default;
    SweepEngine& operator=(const SweepEngine&) = default;
};
