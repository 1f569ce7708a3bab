/*
 * Fakes of the scan engine, window, export and update services that record each action as a line
 * of text and answer queries from public fields a test sets beforehand, plus the command bars
 * built as at start-up. A test hands these fakes to the code under test, then compares each fake's
 * Calls (or Saved, Uploads, Checks) list against the steps it expects, in order. BuiltBars and
 * CommandServicesRig only gather these parts so that each test gets its own fresh set.
 */
#pragma once
// A recording engine, window, export and update service for the commands' tests, and the bars as
// the program builds them.

#include "commands/CommandBars.h"
#include "commands/CommandServices.h"
#include "commands/CommandState.h"
#include "platform/imagelist/KeyedImageList.h"

#include "support/RecordingLog.h"
#include "support/ScriptedShell.h"

#include <QStringList>

// Every action appends one line to Calls, such as "Queue <group>" or "Refresh <group>". Every
// query returns a field, so a test sets Sources, Devices or PauseWorks before it acts and reads
// Calls afterwards.
class RecordingScans final : public ScanControl {
public:
    QStringList SourceGroups() const override { return Sources; }
    bool IsGroupQueued(const QString& group) const override { return Queued.contains(group); }
    // Recording the call and adding to Queued lets IsGroupQueued report true for a group queued
    // earlier in the same test.
    void QueueScanGroup(const QString& group) override
    {
        Calls << u"Queue "_qs + group;
        Queued << group;
    }
    void RunMasterTick() override { Calls << u"Tick"_qs; }
    bool Abort() override
    {
        Calls << u"Abort"_qs;
        return true;
    }
    void RefreshGroup(const QString& group, bool clearRows) override
    {
        Calls << (clearRows ? u"RefreshClear "_qs : u"Refresh "_qs) + group;
    }
    void EraseQ() override { Calls << u"EraseQ"_qs; }
    void CloseWorkers() override { Calls << u"CloseWorkers"_qs; }
    void RepairDatabase() override { Calls << u"Repair"_qs; }
    bool AddScanSource(const QString& address, const QString& status) override
    {
        Calls << u"Source "_qs + address + u" "_qs + status;
        const QString network = address.left(address.lastIndexOf(u'.') + 1);
        if (Networks.contains(network))
            return false;
        Networks << network;
        return true;
    }
    // These record nothing, so Calls lists only the sources themselves.
    void BeginScanSources() override {}
    void EndScanSources() override {}
    void AddSingleIP(const QString& address) override { Calls << u"Probe "_qs + address; }
    void SetTaskSetting(const QString& key, bool value) override
    {
        Calls << u"Setting "_qs + key + (value ? u" True"_qs : u" False"_qs);
    }
    int BrowserDeviceCount() const override { return Devices; }
    int GlobalThreadLimit() const override { return Global; }
    // The limit setters store the value without recording it; a test checks the outcome by reading
    // Global, Live or Presence back.
    void SetGlobalThreadLimit(int limit) override { Global = limit; }
    int LiveScanLimit() const override { return Live; }
    void SetLiveScanLimit(int limit) override { Live = limit; }
    int PresenceScanLimit() const override { return Presence; }
    void SetPresenceScanLimit(int limit) override { Presence = limit; }
    void SetPresenceScansOn(bool on) override { Calls << (on ? u"Presence on"_qs : u"Presence off"_qs); }
    // The call is recorded even when it fails; setting PauseWorks to false makes the pause report
    // failure.
    bool PauseScanners() override
    {
        Calls << u"Pause"_qs;
        return PauseWorks;
    }
    void ResumeScanners() override { Calls << u"Resume"_qs; }
    void UpdateEngineStats() override { Calls << u"Stats"_qs; }

    QStringList Sources;
    QStringList Queued;
    QStringList Calls;
    QStringList Networks; // the /24s AddScanSource made sources, as "10.0.0."
    int Devices = 0;
    int Global = 256;
    int Live = 32;
    int Presence = 100;
    bool PauseWorks = true;
};

class RecordingWindow final : public WindowControl {
public:
    bool DeveloperMode() const override { return Developer; }
    // "Screenshot" is recorded whether or not the copy works; ScreenshotWorks chooses the result.
    bool CopyWindowToClipboard() override
    {
        Calls << u"Screenshot"_qs;
        return ScreenshotWorks;
    }
    void ShowDiagnostics(bool shown) override { Calls << (shown ? u"Diagnostics shown"_qs : u"Diagnostics hidden"_qs); }
    void OpenSettings() override { Calls << u"Settings"_qs; }
    void AutowidthBrowser() override { Calls << u"Autowidth"_qs; }
    void SetDefaultColumns() override { Calls << u"DefaultColumns"_qs; }
    int FrozenColumns() const override { return Frozen; }
    void SetFrozenColumns(int count) override { Frozen = count; }
    int AddressColumnIndex() const override { return 5; }
    void SetGridInfoTips(bool on) override { Calls << (on ? u"Tips on"_qs : u"Tips off"_qs); }
    bool HasBrowserRow(const QString& key) const override { return BrowserRows.contains(key); }
    void SelectBrowserRow(const QString& key) override { Calls << u"Select "_qs + key; }
    void ClearBrowserSelection() override { Calls << u"ClearSelection"_qs; }
    ActiveGridKind ActiveGrid() const override { return Active; }
    std::vector<SelectedRow> ActiveGridSelection() const override { return Selection; }
    void ClearActiveGridSelection() override { Calls << u"ClearActiveSelection"_qs; }
    void SetScanStatus(const QString& rowKey, const QString& text) override
    {
        Calls << u"Status "_qs + rowKey + u" "_qs + text;
    }
    void CloseWindow() override { Calls << u"Close"_qs; }
    void NavigateWebPane(const QString& url) override { Calls << u"Web "_qs + url; }
    void ToggleSchemaGrid() override { Calls << u"Schema"_qs; }
    void ShowProgramTextFile(const QString& fileName) override { Calls << u"Text "_qs + fileName; }
    bool IsMinimised() const override { return Minimised; }
    void ShowMaximised() override { Calls << u"Maximised"_qs; }
    void ShowAndRaise() override { Calls << u"Raised"_qs; }
    QString Caption() const override { return u"Quarvelin - scanning"_qs; }
    void SetTrayTip(const QString& tip) override { Calls << u"Tip "_qs + tip; }

    bool Developer = false;
    bool ScreenshotWorks = true;
    bool Minimised = false;
    int Frozen = 0;
    QStringList BrowserRows;
    ActiveGridKind Active = ActiveGridKind::NetBrowser;
    std::vector<SelectedRow> Selection;
    QStringList Calls;
};

class RecordingExports final : public ExportService {
public:
    // The path is recorded even when the save fails. The outcome carries SaveWorks and, on
    // failure, the text "disk full".
    Outcome SaveBrowserGridCsv(const QString& path) override
    {
        Saved << path;
        return {SaveWorks, SaveWorks ? QString() : u"disk full"_qs};
    }
    void UploadBrowserGrid(const QString& note) override { Uploads << note; }
    // Counts how many times the export was opened instead of recording a line.
    void ShowInventoryExport() override { ++InventoryOpened; }
    bool SaveWorks = true;
    int InventoryOpened = 0;
    QStringList Saved;
    QStringList Uploads;
};

class RecordingUpdates final : public UpdateService {
public:
    // Each mode is recorded, and Offered decides whether an update is reported.
    bool CheckWebUpdate(const QString& mode) override
    {
        Checks << mode;
        return Offered;
    }
    OleDate LastUpdateCheck() const override { return Last; }
    bool Offered = false;
    OleDate Last;
    QStringList Checks;
};

// The bars as start-up builds them, over pictures for every key the tables name.
struct BuiltBars {
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL20{QSize(20, 20)};
    KeyedImageList IL32{QSize(32, 32)};
    RecordingLog Log;
    CommandState State;
    // Bars is declared after the image lists, Log and State, so those members are built before
    // Bars uses them; moving it above them would hand Bars unbuilt objects.
    CommandBars Bars{{IL16, IL20, IL32}, Log, State};
    explicit BuiltBars(bool developerMode = false)
    {
        // The toolbars are built once in the constructor, so each test starts from bars as
        // start-up leaves them, with developer mode taken from the argument.
        Bars.CreateToolbars({developerMode, true, 256});
    }
};

// Scripted boxes, the built bars and the recording services, as the handlers' tests use them.
struct CommandServicesRig {
    // The rig only holds these parts and connects none of them; a test passes each one to the
    // handler it drives.
    ScriptedShell Shell;
    BuiltBars Built;
    RecordingScans Scans;
    RecordingWindow Window;
    RecordingExports Exports;
};
