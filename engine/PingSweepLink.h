#pragma once
// What the engine asks of the ping sweep and its status displays (the IP map and the scanner
// sweep's map). The sweep implements it; until it exists the program binds InertPingSweep.

#include <QString>

class ScanGroupTable;

class PingSweepLink {
public:
    virtual ~PingSweepLink() = default;

    // The local sweep of a /24 is running (the scanner's own sweep is the engine's to know).
    virtual bool PingSweepRunning() const = 0;
    // Starts the local sweep of prefix + 1..254; a second start while one runs is refused.
    virtual void StartPingSweep(const QString& prefix, bool clearRows, bool expandRow) = 0;
    // Stops the local sweep (the Abort command).
    virtual void AbortBtn_Click() = 0;

    // The IP map: repaint it for CurrentGroupPrefix; mark or unmark the host that a task probes;
    // grey the cells that never got a state.
    virtual void RefreshIPMap() = 0;
    virtual void MarkIPMapHost(int hostNumber, bool probing) = 0;
    virtual void GreyUnsetIPMapCells() = 0;
    // The host's probe was dropped before it started: its cell shows the presence its device row
    // keeps, as a repaint would.
    virtual void ShowIPMapHostDropped(int hostNumber) = 0;
    // The scanner's own sweep of a group starts on the discovery worker: its cell grid starts dark.
    virtual void ScannerSweepStarting() = 0;

    // The sweep timers' intervals, for the statistics strip.
    virtual int InitPingerInterval() const = 0;
    virtual int RepingInterval() const = 0;
};

// The sweep before the program has one: a started sweep ends at once having found nothing, so a
// queued group completes with no devices and the run ends instead of waiting.
class InertPingSweep final : public PingSweepLink {
public:
    // The sweep marks its group's row in this table as started and ended.
    explicit InertPingSweep(ScanGroupTable& groups) : Groups(groups) {}

    bool PingSweepRunning() const override { return false; }
    void StartPingSweep(const QString& prefix, bool clearRows, bool expandRow) override;
    void AbortBtn_Click() override {}
    void RefreshIPMap() override {}
    void MarkIPMapHost(int, bool) override {}
    void GreyUnsetIPMapCells() override {}
    void ShowIPMapHostDropped(int) override {}
    void ScannerSweepStarting() override {}
    int InitPingerInterval() const override { return 1; }
    int RepingInterval() const override { return 1; }

private:
    ScanGroupTable& Groups;
};
