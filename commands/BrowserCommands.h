#pragma once
// The click handlers of the network browser pane's two command bars: the 16-pixel bar (scans,
// abort, columns, diagnostics, limits) and the 20-pixel bar (add addresses, save and upload the
// grid, detailed progress). Each reads the key of the clicked button and runs the command of that
// key; a key without a command (a separator) does nothing.

#include <QString>

class ButtonBar;
class ExportService;
class ScanControl;
class WindowControl;

class BrowserCommands {
public:
    struct Links {
        ButtonBar& Bar16;
        ButtonBar& Bar20;
        ScanControl& Scans;
        WindowControl& Window;
        ExportService& Exports;
    };
    explicit BrowserCommands(Links links) : Link(links) {}

    void Browsers2_16TB_ButtonClick(int index);
    void Browsers20TB_ButtonClick(int index);
    // Runs the 16-pixel bar's command of a key (what a click on that button does).
    void Run16(const QString& key);
    void Run20(const QString& key);

private:
    void ColumnLock();
    void GridInfoTips();
    void Screenshot(bool withDiagnostics);
    void ScanAll();
    void ScanSelected();
    void Abort();
    void TechInfo();
    void MutexPause();
    void DefaultColumns();
    void DetailedProgress(ButtonBar& bar);
    void PresenceScans();
    void EditLimit(const QString& key);

    Links Link;
};
