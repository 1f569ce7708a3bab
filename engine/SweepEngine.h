#pragma once
// What the ping sweep asks of the engine: the scan groups its sweeps belong to, the hand-over of
// the hosts it finds, the sweep's counts and the sources tree's counts. The engine implements it;
// the sweep sees nothing else of the engine.

#include "core/OleDate.h"
#include "engine/ScanQueue.h"
#include "scanner/ProbeProtocol.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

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
    // A host found by a sweep, or named by the user, is handed over: its device row in the network
    // browser, marked queued to scan while a task for it waits; with SweptTally::Add, its count
    // among the group's swept hosts (pingable or not as the record says); and its probe task on
    // `queue`, unless a probe of it waits or runs already (the user's request made while an abort
    // stops that probe waits for the probe's end). `record` is what discovery learned of the host:
    // a host the user names has none, and its row keeps the facts it shows. The task is queued
    // even when the row could not be made: the writer of the probe's result adds the row of a
    // device it reports that has none. Gives the device row (0: none).
    virtual int HostFound(const QString& group, const QString& address, const std::optional<DiscoveryRecord>& record,
                          ScanQueue queue, SweptTally tally, TaskOrigin origin) = 0;
    // A presence check of `target`, an address the sweep did not hear from: a probe task on the
    // stealth queue carrying `record`, and no device row (the probe's result makes one if it finds
    // a device).
    virtual void CheckPresence(const QString& group, const QString& target, const DiscoveryRecord& record) = 0;
    // A sweep has started: the group-row commands that sweep a group again rest until it is over.
    virtual void SweepStarted() = 0;
    // A group's discovery has ended: the commands that sweep a group again may come back, and a
    // group with nothing left to do completes now.
    virtual void DiscoveryEnded(const QString& group) = 0;
    // The counts the sources tree shows per group.
    virtual ScanSources& SourceCounts() = 0;

protected:
    SweepEngine() = default;
    SweepEngine(const SweepEngine&) = default;
    SweepEngine& operator=(const SweepEngine&) = default;
};
