#pragma once
// What the result handlers ask of the rest of the program beyond the grids they write: the scan
// engine's scan sources, the /24 the IP map shows, the wall clock, and the few things only the
// window can do (measure columns, the status bar, the activity log pane, the asset list). The
// window implements it; tests answer it with a recording fake.

#include "core/OleDate.h"

#include <QString>
#include <QStringList>

class ResultsHost {
public:
    virtual ~ResultsHost() = default;

    // The /24 of each address becomes a scan source labelled `source` ("Auto-detected from
    // 192.168.1.20") unless it is one already; the engine decides which addresses it accepts.
    // Nothing is queued.
    virtual void AddAutoDetectedGroups(const QStringList& addresses, const QString& source) = 0;

    // The prefix of the /24 the IP map shows ("192.168.1."), empty when it shows none.
    virtual QString IPMapPrefix() const = 0;

    // The local date and time, for the moment a row was last refreshed.
    virtual OleDate LocalNow() const { return OleDate::Now(); }

    // Fits the network browser's columns to the cells in view (they may also shrink).
    virtual void AutowidthNetBrowser() = 0;

    // A status bar panel, by key, shows the text and the picture of the 16-pixel list.
    virtual void SetStatusPanel(const QString& panelKey, const QString& text, const QString& iconKey) = 0;

    // The activity log pane: whether it is shown, and showing it (the window lays itself out again).
    virtual bool ActivityLogShown() const = 0;
    virtual void ShowActivityLog() = 0;
    // A line in the activity log pane, kept in the error log file as well.
    virtual void AddLogLine(const QString& text) = 0;

    // The asset list row of `assetKey` shows a probe's progress ("Scanning - 40%") and its bar.
    virtual void ShowAssetProgress(const QString& assetKey, int percent) = 0;
    // The probe of that asset ended: its row shows the status the browser row shows ("Scan
    // Complete", "Offline") instead of the last percent.
    virtual void ShowAssetProbeEnded(const QString& /*assetKey*/, const QString& /*status*/) {}
};
