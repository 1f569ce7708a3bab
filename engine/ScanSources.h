#pragma once
// The scan sources and their one owner: one small tree per /24 network (its range and live
// counters) and the matching group row of the network browser. A group is named everywhere by its
// prefix, the address up to and including its last dot ("192.168.1."). The engine, the sweeps, the
// result handlers and the commands reach the tree only through the typed operations here; the grid
// is private, and the window binds its view (and sizes its columns through the view events below)
// to the model through ViewModel, the one way to the grid itself.
//
// The counts the tree shows under each group are held here as numbers: the hosts its sweep found
// answering and silent ("Ping Discovery": "12 Pingable", "240 Unpingable") and the probes running
// now, of hosts that answered and of the rest ("Scan Status": "3 Pingable", "5 Detecting"), the
// devices found without answering pings ("Hidden Devices": "2 found") and the worker threads its
// probes hold ("Threads In Use"); on the group's own row, its finished probes ("5 of 254"). Every
// change of a count goes through here and rewrites its caption from the number; a caption never
// shows before its count was first written, and a cleared count shows nothing. A group without its
// row in the tree counts nothing.

#include "browser/GridStyle.h"
#include "core/Value.h"
#include "platform/grid/Grid.h"

#include <QHash>
#include <QString>
#include <QStringList>

class NetBrowser;

class ScanSources {
public:
    // The tree's columns: captions, values (progress, counters) and status.
    static inline const QString TreeColSG = QStringLiteral("TreeColSG");
    static inline const QString Column2SG = QStringLiteral("Column2SG");
    static inline const QString StatusSG = QStringLiteral("StatusSG");
    // Suffixes of a group's child rows that the engine writes.
    static inline const QString SGThreads = QStringLiteral("SGThreads");
    static inline const QString SGScanStat = QStringLiteral("SGScanStat");
    static inline const QString SGPingSweep = QStringLiteral("SGPingSweep");
    static inline const QString SGStealthCnt = QStringLiteral("SGStealthCnt");
    // The number under which the caller attaches the 16-pixel list the tree's icons come from.
    static constexpr int IconList16 = GridStyle::IconList16;
    // The most networks not known before that one device's address list may add.
    static constexpr int MaxAutoDetectedNetworks = 4;

    // The browser whose group rows go with the tree's networks.
    explicit ScanSources(NetBrowser& browser) : Browser(browser) {}
    ScanSources(const ScanSources&) = delete;
    ScanSources& operator=(const ScanSources&) = delete;

    // The model the tree's view shows, for the window's view binding and set-up only.
    Grid& ViewModel() { return Tree; }
    const Grid& ViewModel() const { return Tree; }

    // Columns and look of the tree; the caller attaches the image lists.
    void InitGrid();

    // ---- Networks ----
    // Adds the tree of the address's /24 and, when missing, the browser's group row with `status`
    // in its scan status cell. Invalid addresses, 127.0.0.x and networks already known add nothing.
    // True when the network became a scan source now. Outside a batch the columns fit at once.
    bool AddScanSource(const QString& address, const QString& status);
    // AddScanSource for each address, as one batch. The number of networks added.
    int AddScanSources(const QStringList& addresses, const QString& status);
    // AddScanSource for every acceptable entry of the device's address list (an array value), in
    // list order, as one batch; entries past the MaxAutoDetectedNetworks-th new network add nothing.
    void AddAutoDetectedGroups(const Value& addressList, const QString& status);
    // The groups, top to bottom.
    QStringList Groups() const;
    bool HasGroup(const QString& prefix) const;

    // Whether a text names a /24 network the way a group is named: a dotted quad's first three
    // numbers, each followed by a dot ("192.168.1.").
    static bool IsGroupPrefix(const QString& text);
    // Whether an address a scanned device reported may become a scan group: four decimal octets,
    // in a private (10/8, 172.16/12, 192.168/16) or link-local (169.254/16) network. Devices report
    // what they like; nothing else (public, loopback, multicast, broadcast) is scanned on their word.
    static bool IsAutoDetectableAddress(const QString& address);

    // ---- Batches ----
    // Networks added between these fit the tree's columns once, at the end, and the tree and the
    // browser repaint once: a list of thousands costs what its rows cost. Batches nest.
    void BeginBatch();
    void EndBatch();
    bool InBatch() const { return BatchDepth > 0; }
    // How often the columns were fitted to the whole tree so far.
    int ColumnFits() const { return Fits; }

    // ---- The view ----
    // The value and caption columns fitted to their contents.
    void FitColumns();
    // The tree fills the width of its view: the last shown column takes what the others leave of
    // `viewWidth` (the width of the view's viewport, in pixels), never less than its minimum width.
    // A status such as "(Total: 254)" stays readable as long as the pane leaves it the room. A width
    // of 0 or less (no view yet) changes nothing.
    void FillLastColumn(int viewWidth);
    // After a group row of the tree expanded or collapsed: fit the value and caption columns, let
    // the last column fill the rest of `viewWidth` (as FillLastColumn), and switch the row's folder
    // icon.
    void AfterRowCollapseExpand(int row, bool nowExpanded, int viewWidth = 0);
    // While the user sizes column `col` to `width` pixels: when it is the caption column (the
    // first), the last shown column fills the rest of `viewWidth`. Other columns change nothing.
    void ColWidthChanging(int col, int width, int viewWidth);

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
    // A probe gave its thread back: once the group has none left, the count rests at 0 and the
    // group's Scan Status counts are cleared.
    void ThreadEnded(const QString& group);
    // A probe that goes back to its queue gives its thread back and takes one again when it
    // restarts: the group's other counts stay as they are meanwhile.
    void ThreadRequeued(const QString& group);

    // ---- The group's own row ----
    // A probe of the group finished: the row shows how many did ("5 of 254").
    void ProbeDone(const QString& group);
    // The row shows `status` instead ("Queued", "Done in 2 sec", empty while its sweep restarts);
    // the count of finished probes starts over.
    void ShowGroupStatus(const QString& group, const QString& status);
    // The group waits for its turn to be swept.
    void ShowGroupQueued(const QString& group);
    // The run ended with `status`: every group still waiting for its turn shows it instead.
    void EndQueuedGroups(const QString& status);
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

    bool AddNetworkTree(const QString& prefix);
    void AddThreads(const QString& group, int delta);
    void SizeLastColumn(int viewWidth, int changedCol, int changedWidth);

    bool HasRow(const QString& group, const QString& suffix) const;
    void Show(const QString& group, const QString& suffix, bool valueColumn, int n, const QString& label);
    void Clear(const QString& group, const QString& suffix);

    Grid Tree;
    NetBrowser& Browser;
    QHash<QString, GroupCounts> Counts;
    int BatchDepth = 0;
    bool FitDue = false;
    int Fits = 0;
};
