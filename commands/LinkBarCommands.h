#pragma once
// The top link bar's buttons by key: the maker's pages in the desktop's web browser, the release
// history, and the update check on demand.

#include "core/OleDate.h"

#include <QString>
#include <functional>

class ButtonBar;
class UpdateService;
class WindowControl;

class LinkBarCommands {
public:
    struct Links {
        ButtonBar& Bar;
        WindowControl& Window;
        UpdateService& Updates;
        std::function<OleDate()> Now = [] { return OleDate::Now(); };
    };
    explicit LinkBarCommands(Links links) : Link(std::move(links)) {}

    void ButtonClick(int index);
    void Run(const QString& key);

    // The page each link button opens; "" for a key that opens none.
    static QString PageOf(const QString& key);

private:
    Links Link;
};
