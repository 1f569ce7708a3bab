#pragma once
// What the engine asks of the window: enabling commands (toolbar buttons and menu items, by key),
// writing a status bar panel and fitting the network browser's columns to what a run wrote in them.
// Everything else it shows lives in models the window binds to (its tables and the status strip).

#include <QString>

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // "AbortBtn", "ScanRange16TB", "ScanAll16TB", "Spiceworks16TBtn", "RefreshMnu", "Refresh2Mnu".
    virtual void SetCommandEnabled(const QString& key, bool enabled) = 0;
    virtual void SetStatusPanelText(const QString& panelKey, const QString& text) = 0;
    // Every column of the browser fits its contents; or only the one keyed `columnKey`.
    virtual void AutowidthNetBrowser() = 0;
    virtual void FitNetBrowserColumn(const QString& columnKey) = 0;
    // The free and the maximum count of one of the scanner's semaphores ("UDPSema", ...); false
    // when it cannot be read.
    virtual bool QuerySemaphoreCount(const QString& name, int& currentCount, int& maximumCount) = 0;

    // The group-row commands that sweep a group again: off while a sweep runs, on again once
    // nothing of it is left to end.
    void SetRefreshCommandsEnabled(bool enabled)
    {
        SetCommandEnabled(QStringLiteral("RefreshMnu"), enabled);
        SetCommandEnabled(QStringLiteral("Refresh2Mnu"), enabled);
    }
};
