#pragma once
// The window's side of the scanner's events. Every event a scanner object raises reaches these
// handlers on the UI thread, one at a time, in the order it was raised: progress and results of a
// device probe ("ProbeDev"), the names found on the way ("ProbeNewDev", NewSend), a device's
// percent (ScanStatEnv), and the scanner's own sweep of a /24 ("AsyncPing", "PSRangeDone"), whose
// replies and silent addresses the intake holds until the master timer drains them
// (DiscoveryIntake). A finished record goes to RecordIntake::WSendDone.
//
// Nothing a handler meets ever travels back to a worker: a missing row, column, icon or collection
// key skips that one write and the handler goes on.
//
// Grid writes go into the grid's tables at once; the browser's view repaints what changed once per
// turn of the event loop, and the worker controls raise events only for a short budget of time per
// turn (AsyncControl), so a flood of events never holds the window for long.

#include "browser/DeviceRecordRow.h"
#include "browser/DeviceRows.h"
#include "engine/clsImplTestDLLEvents.h"

#include <QColor>
#include <QSet>
#include <QString>

#include <cstdint>

class CellGrid;
class DiscoveryIntake;
class NetBrowser;
class RecordIntake;
class ResultsHost;
class ResultsEngine;
class StatusCellGrids;

class ScanEventHandlers final : public clsImplTestDLLEvents {
public:
    struct Links {
        NetBrowser& Browser;
        // Holds the scanner sweep's replies and silent addresses.
        DiscoveryIntake& Intake;
        // The engine's operations on its scan groups and running tasks, and the strip's labels and
        // lights.
        ResultsEngine& Engine;
        // The worker cells, the IP map and the scanner sweep's legend.
        StatusCellGrids& Cells;
        RecordIntake& Records;
        ResultsHost& Host;
    };

    // Labels of the strip the handlers write.
    static constexpr int PresenceTimeoutLabel = 0;
    static constexpr int SweepGroupLabel = 1;
    static constexpr int SweepProgressLabel = 7;
    static constexpr int SweepReplyCountLabel = 13;
    static constexpr int SweepSilentLabel = 14;

    // Columns are fitted at most this often from here (the master timer does so every 5000 ms
    // while a scan runs, from the same time stamp); the event rate is measured over windows of at
    // least a second.
    static constexpr std::int64_t AutowidthEveryMs = 3000;
    static constexpr std::int64_t EventWindowMs = 1000;

    inline static const QColor ProbeStartedCell{130, 190, 255};
    inline static const QColor ProbeStartedMapCell{125, 190, 255};
    inline static const QColor PresenceStartedCell{135, 143, 155};
    inline static const QColor PresenceStartedMapCell{60, 100, 135};
    inline static const QColor WorkerDoneCell{255, 255, 255};
    inline static const QColor NotFoundMapCell{100, 100, 100};
    inline static const QColor OfflineNameColour = DeviceRows::OfflineNameColour;
    inline static const QColor ProvisionalNameColour = DeviceRecordRow::ProvisionalNameColour;
    // NewSend's certainty from which a name shows as final.
    static constexpr int CertainAt = 100;

    explicit ScanEventHandlers(Links links) : Link(links) {}

    void WSend(const WSendEvent& e) override;
    void NewSend(const WSendEvent& e) override;
    void ScanStatEnv(const ScanStatEnvEvent& e) override;

    // The events of the current rate window and the highest rate of any closed window (events per
    // second).
    int EventsThisSecond() const { return EventCount; }
    int EventsPeak() const { return PeakRate; }

private:
    // What the entry steps learned about the event's target.
    struct Target {
        std::int64_t T0 = 0;
        bool Shown = false; // the IP map shows the target's /24
        int Cell = 0;       // the target's host number, its cell on the IP map
    };

    // Entry steps.
    void AutowidthWhenDue(std::int64_t t0);
    void CountEvent(std::int64_t t0);

    // "ProbeDev" and "ProbeNewDev".
    void ProbeDev(const WSendEvent& e, const Target& t);
    void ProbeNewDev(const WSendEvent& e);
    void ProbeStarted(const WSendEvent& e, const Target& t);
    void NoDeviceFound(const WSendEvent& e, const Target& t);
    void ProgressStep(const WSendEvent& e, const Target& t);
    int DeviceFound(const WSendEvent& e);
    void PingValues(const WSendEvent& e, int row);
    void MaybeOnline(const WSendEvent& e, int row, bool rowFromFound);
    void DeviceDone(const WSendEvent& e, const Target& t, int row);

    // The scanner's sweep.
    void SweepStart(const WSendEvent& e, const Target& t);
    void SweepReplies(const WSendEvent& e, const Target& t);
    void SweepRangeDone(const WSendEvent& e, const Target& t);

    // Cells.
    void PaintWorker(int worker, const QColor& colour, bool flash = false);
    void PaintMap(const Target& t, const QColor& colour, bool flash = false);
    void MarkMap(const Target& t, const QString& key);
    void ToggleEventLight();
    void LightEventShape();

    // The started-task counter of the probe's group that the engine raised when it handed the task
    // to the worker is lowered once, when the probe ends.
    void LowerStartedCounter(const WSendEvent& e);

    Links Link;
    int EventCount = 0;
    int PeakRate = 0;
    // The scanner sweep's replies of this program's life, shown in the strip.
    int SweepRepliesCounted = 0;
    // Running tasks (by task key) whose end was counted already.
    QSet<QString> EndCounted;
};
