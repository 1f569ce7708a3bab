#include "commands/GroupRowCommands.h"

#include "commands/CommandServices.h"

namespace GroupRowCommands {

const std::vector<MenuItemSpec>& Items()
{
    static const std::vector<MenuItemSpec> items{
        {u"RefreshMnu"_qs, u"Refresh"_qs, u"Reload16NB"_qs},
        {u"Refresh2Mnu"_qs, u"Refresh (clear all)"_qs, u"Broom16"_qs},
    };
    return items;
}

void Run(const QString& key, const QString& group, ScanControl& scans)
{
    if (key == u"RefreshMnu")
        scans.RefreshGroup(group, false);
    else if (key == u"Refresh2Mnu")
        scans.RefreshGroup(group, true);
    else
        return;
    // The sweep starts at the next tick; one now saves the wait.
    scans.RunMasterTick();
}

} // namespace GroupRowCommands
