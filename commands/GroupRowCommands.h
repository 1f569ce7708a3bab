#pragma once
// The commands of a group row's context menu: "Refresh" sweeps the group again with the scanner's
// own sweep on the discovery worker, keeping its device rows (found devices refresh theirs);
// "Refresh (clear all)" removes the group's device rows first. Both are off while a sweep of
// theirs runs (the engine switches them).

#include "commands/ToolbarTables.h"

#include <vector>

class ScanControl;

namespace GroupRowCommands {

// The menu's items, for the window to build.
const std::vector<MenuItemSpec>& Items();

// Runs the item of `key` for the group row `group`; other keys do nothing.
void Run(const QString& key, const QString& group, ScanControl& scans);

} // namespace GroupRowCommands
