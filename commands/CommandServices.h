#pragma once
// What the commands ask of the rest of the program, in four parts the program binds: the scan
// engine and the sweep, the window, the grid export and the update check. The commands see only
// these, so the engine and the window can change inside without touching them.

#include "browser/NetBrowserHandlers.h"
#include "core/OleDate.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

// One selected row of the grid that last had the user's attention.
struct SelectedRow {
    QString Key;
    QString ParentKey; // empty for a top-level row (a /24 group)
};

class ScanControl {
public:
    virtual ~ScanControl() = default;
    // The /24 groups of the scan sources, top to bottom.
    virtual QStringList SourceGroups() const = 0;
    virtual bool IsGroupQueued(const QString& group) const = 0;
    virtual void QueueScanGroup(const QString& group) = 0;
    // One tick of the master timer now, so a queued group need not wait for the timer.
    virtual void RunMasterTick() = 0;
    // Aborts the run: the sweep, the queues and the working probes; false when there was nothing
    // to abort.
    virtual bool Abort() = 0;
    // The scanner's own sweep of the group on the discovery worker; with `clearRows` the group's
    // device rows go first.
    virtual void RefreshGroup(const QString& group, bool clearRows) = 0;
    // Empties the three task queues.
    virtual void EraseQ() = 0;
    // Closes the idle workers.
    virtual void CloseWorkers() = 0;
    // Compacts the asset database with every connection closed and reports the outcome; refused
    // while anything of a scan runs or waits.
    virtual void RepairDatabase() = 0;
    // Makes the address's /24 a scan source with `status` in its group row; nothing is queued. True
    // when the network was not a scan source before.
    virtual bool AddScanSource(const QString& address, const QString& status) = 0;
    // Scan sources added between these are fitted and drawn once, at the end: a list of thousands
    // costs what its networks cost. Batches nest.
    virtual void BeginScanSources() = 0;
    virtual void EndScanSources() = 0;
    // Adds the device row of one address (and its group row) and queues its probe.
    virtual void AddSingleIP(const QString& address) = 0;
    virtual void SetTaskSetting(const QString& key, bool value) = 0;
    virtual int BrowserDeviceCount() const = 0;
    // The user's limits: the most probes at once, live probes, presence probes.
    virtual int GlobalThreadLimit() const = 0;
    virtual void SetGlobalThreadLimit(int limit) = 0;
    virtual int LiveScanLimit() const = 0;
    virtual void SetLiveScanLimit(int limit) = 0;
    virtual int PresenceScanLimit() const = 0;
    virtual void SetPresenceScanLimit(int limit) = 0;
    virtual void SetPresenceScansOn(bool on) = 0;
    // Pauses the scanner objects by holding their shared mutex (waiting up to a second for it);
    // true when it is held. Resume gives it back.
    virtual bool PauseScanners() = 0;
    virtual void ResumeScanners() = 0;
    // Refreshes the engine's readout.
    virtual void UpdateEngineStats() = 0;
};

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual bool DeveloperMode() const = 0;
    // A picture of the window on the clipboard; false when it could not be taken or copied.
    virtual bool CopyWindowToClipboard() = 0;
    // The engine's diagnostic strip in the top bar, shown or hidden.
    virtual void ShowDiagnostics(bool shown) = 0;
    // The asset list's pane, shown or hidden.
    virtual void ShowAssetList(bool /*shown*/) {}
    virtual void OpenSettings() = 0;
    virtual void AutowidthBrowser() = 0;
    virtual void SetDefaultColumns() = 0;
    // The browser's frozen columns, and the column index of the address column.
    virtual int FrozenColumns() const = 0;
    virtual void SetFrozenColumns(int count) = 0;
    virtual int AddressColumnIndex() const = 0;
    virtual void SetGridInfoTips(bool on) = 0;
    // Makes the browser row of `key` current and scrolls to it; false when there is none.
    virtual bool HasBrowserRow(const QString& key) const = 0;
    virtual void SelectBrowserRow(const QString& key) = 0;
    virtual void ClearBrowserSelection() = 0;
    virtual ActiveGridKind ActiveGrid() const = 0;
    // The selected rows of the active grid that are visible, in selection order.
    virtual std::vector<SelectedRow> ActiveGridSelection() const = 0;
    virtual void ClearActiveGridSelection() = 0;
    // A device row's scan status cell.
    virtual void SetScanStatus(const QString& rowKey, const QString& text) = 0;
    // The close box: asks first while scans run, then shuts down.
    virtual void CloseWindow() = 0;
    // Opens the page in the web pane, or closes the pane when it shows one.
    virtual void NavigateWebPane(const QString& url) = 0;
    // Developer mode: the schema table shown or hidden.
    virtual void ToggleSchemaGrid() = 0;
    // Shows a text file of the program folder ("" when it is missing: nothing is shown).
    virtual void ShowProgramTextFile(const QString& fileName) = 0;
    // The tray icon's side of the window.
    virtual bool IsMinimised() const = 0;
    virtual void ShowMaximised() = 0;
    virtual void ShowAndRaise() = 0;
    virtual QString Caption() const = 0;
    virtual void SetTrayTip(const QString& tip) = 0;
};

// The grid's CSV, saved to a file or uploaded; and the inventory export window over the grid.
class ExportService {
public:
    virtual ~ExportService() = default;
    struct Outcome {
        bool Written = false;
        QString Reason; // why not, when not written
    };
    // Writes the network browser with all its columns, hidden ones included.
    virtual Outcome SaveBrowserGridCsv(const QString& path) = 0;
    // Uploads the grid with the user's note (may be empty); reports by itself.
    virtual void UploadBrowserGrid(const QString& note) = 0;
    // Opens the inventory export window (modal, over the main window) and returns once it closed.
    virtual void ShowInventoryExport() = 0;
};

// The update feed.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    // "News" or "" (a version check); false when no new version was offered.
    virtual bool CheckWebUpdate(const QString& mode) = 0;
    // The last successful read of the feed; a zero date when never.
    virtual OleDate LastUpdateCheck() const = 0;
};

// Bindings for a program without the export or the update check: nothing is written, uploaded or
// checked, and saving says so.
class NoExportService final : public ExportService {
public:
    Outcome SaveBrowserGridCsv(const QString&) override
    {
        return {false, QStringLiteral("this version cannot export the grid yet")};
    }
    void UploadBrowserGrid(const QString&) override {}
    void ShowInventoryExport() override {}
};

class NoUpdateService final : public UpdateService {
public:
    bool CheckWebUpdate(const QString&) override { return false; }
    OleDate LastUpdateCheck() const override { return OleDate(); }
};
