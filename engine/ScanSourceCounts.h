#pragma once
// The counts the sources tree shows under each scan group, held as numbers: the hosts its sweep
// found answering and silent ("Ping Discovery": "12 Pingable", "240 Unpingable") and the probes
// running now, of hosts that answered and of the rest ("Scan Status": "3 Pingable",
// "5 Detecting"), the devices found without answering pings ("Hidden Devices": "2 found") and the
// worker threads its probes hold ("Threads In Use"); on the group's own row, its finished probes
// ("5 of 254"). Every change of a count goes through here and
// rewrites its caption from the number; a caption never shows before its count was first written, and a cleared count shows
// nothing. A group without its row in the tree counts nothing.

#include <QHash>
#include <QString>

class Grid;

class ScanSourceCounts {
public:
    explicit ScanSourceCounts(Grid& sourcesGrid) : SourcesGrid(sourcesGrid) {}

    // ---- Ping Discovery ----
    // `hosts` more hosts of the group were swept, answering or silent.
    void AddSwept(const QString& group, int hosts, bool pingable);
    // The scanner's sweep reports the group's silent hosts once, at its end.
    void SetSweptSilent(const QString& group, int hosts);
    // The group is swept again: both counts start over, shown empty.
    void ClearSwept(const QString& group);

    // ---- Scan Status ----
    void ProbeStarted(const QString& group, bool pingable);
    // A probe ended: its count goes down, never below 0.
    void ProbeEnded(const QString& group, bool pingable);
    // Nothing of the group runs any more: both counts start over, shown empty.
    void ClearProbing(const QString& group);

    // ---- Hidden Devices ----
    // The group's devices that answer without answering pings, as its rows now count them; shown
    // only when the number changed.
    void SetHidden(const QString& group, int devices);
    // The group is refreshed: the count starts over, shown empty.
    void ClearHidden(const QString& group);

    // ---- Threads In Use ----
    void ThreadStarted(const QString& group);
    // A probe gave its thread back: true when the group has none left, the count then resting at
    // 0 and the group's Scan Status counts cleared.
    bool ThreadEnded(const QString& group);
    // A probe that goes back to its queue gives its thread back and takes one again when it
    // restarts: the group's other counts stay as they are meanwhile.
    void ThreadRequeued(const QString& group);

    // ---- The group's own row ----
    // A probe of the group finished: the row shows how many did ("5 of 254").
    void ProbeDone(const QString& group);
    // The row shows `status` instead ("Queued", "Done in 2 sec", empty while its sweep restarts);
    // the count of finished probes starts over.
    void ShowGroupStatus(const QString& group, const QString& status);
    // The group's sweep starts: its row shows neither status nor count of finished probes.
    void ShowSweepStarting(const QString& group);
    // The scanner's sweep of the group reported its end: the sweep's row shows the broom.
    void ShowSweepEnded(const QString& group);

    int Swept(const QString& group, bool pingable) const;
    int Probing(const QString& group, bool pingable) const;
    int Hidden(const QString& group) const;
    int Threads(const QString& group) const;
    int ProbesDone(const QString& group) const;

private:
    struct GroupCounts {
        int SweptPingable = 0;
        int SweptSilent = 0;
        int ProbingPingable = 0;
        int ProbingDetecting = 0;
        int Hidden = 0;
        int Threads = 0;
        int ProbesDone = 0;
    };

    void AddThreads(const QString& group, int delta);

    bool HasRow(const QString& group, const QString& suffix) const;
    void Show(const QString& group, const QString& suffix, bool valueColumn, int n, const QString& label);
    void Clear(const QString& group, const QString& suffix);

    Grid& SourcesGrid;
    QHash<QString, GroupCounts> Groups;
};
