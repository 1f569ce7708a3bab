#pragma once
// What the result handlers ask of the window, answered by a recording fake: the groups it was
// asked to add, the status panels, the column fits, the log pane and the asset-list progress.

#include "results/ResultsHost.h"

#include <QStringList>

#include <utility>
#include <vector>

class RecordingResultsHost final : public ResultsHost {
public:
    explicit RecordingResultsHost(QString mapPrefix) : MapPrefix(std::move(mapPrefix)) {}

    void AddAutoDetectedGroups(const QStringList& addresses, const QString& source) override
    {
        AutoDetected.emplace_back(addresses, source);
    }
    QString IPMapPrefix() const override { return MapPrefix; }
    OleDate LocalNow() const override { return Now; }
    void AutowidthNetBrowser() override { ++Autowidths; }
    void SetStatusPanel(const QString& key, const QString& text, const QString& icon) override
    {
        Panels << key + u'=' + text + u'/' + icon;
    }
    bool ActivityLogShown() const override { return LogShown; }
    void ShowActivityLog() override
    {
        LogShown = true;
        ++LogOpened;
    }
    void AddLogLine(const QString& text) override { LogLines << text; }
    void ShowAssetProgress(const QString& key, int percent) override { Progress << key + u'=' + QString::number(percent); }
    void ShowAssetProbeEnded(const QString& key, const QString& status) override { Progress << key + u'=' + status; }

    QString MapPrefix;
    OleDate Now{45123.5};
    std::vector<std::pair<QStringList, QString>> AutoDetected;
    int Autowidths = 0;
    QStringList Panels;
    bool LogShown = false;
    int LogOpened = 0;
    QStringList LogLines;
    QStringList Progress;
};
