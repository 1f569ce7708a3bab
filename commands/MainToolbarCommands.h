#pragma once
// The main toolbar's buttons by key: news, release notes, the forum page, the update check, the
// colour switch, probing the selected devices again, and the developer buttons (closing idle
// workers, emptying the queues, the schema table). Buttons that only keep their pressed state, and
// the placeholders, do nothing.

#include "core/OleDate.h"

#include <QString>
#include <functional>

class ButtonBar;
class ScanControl;
class UpdateService;
class WindowControl;

class MainToolbarCommands {
public:
    struct Links {
        ButtonBar& Bar;
        ScanControl& Scans;
        WindowControl& Window;
        UpdateService& Updates;
        // The top row's colour switch: builds it again in the other look.
        std::function<void()> SwitchColors;
        std::function<OleDate()> Now = [] { return OleDate::Now(); };
    };
    explicit MainToolbarCommands(Links links) : Link(std::move(links)) {}

    void ButtonClick(int index);
    void Run(const QString& key);

    // The forum page the "Beta Forums (IE engine)" button opens in the web pane.
    static QString BetaForumsPage();

private:
    void ScanSelectedDevices();

    Links Link;
    // Asked once a run: after a Yes the warning is not asked again.
    bool ScanWarningAccepted = false;
};
