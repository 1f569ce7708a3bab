#pragma once
// The enabled and checked state of the toolbar buttons and menu items, by key. The engine enables
// and disables commands here and the settings file reads and restores the check buttons here,
// whether or not the toolbars exist yet: what was set before they are built is applied to them when
// they are attached, and afterwards every change goes straight to the buttons and items that carry
// the key. A key that no attached bar carries (a group row's context menu item) keeps its state here.

#include "commands/CommandTarget.h"
#include "core/KeyedCollection.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class CommandState {
public:
    // What the engine enables (EngineHost) and the settings file checks (ConfigHost).
    void SetCommandEnabled(const QString& key, bool enabled);
    std::optional<bool> CommandEnabled(const QString& key) const;
    std::optional<bool> ToolbarButtonChecked(const QString& key) const;
    void SetToolbarButtonChecked(const QString& key, bool checked);
    // The toggles a run starts with: each button checked and its task setting in `settings` on.
    void CheckStartToggles(KeyedCollection& settings);

    // A built toolbar or menu; the state set so far is applied to the keys it carries. Targets are
    // read in the order attached: the first one carrying a key answers for its checked state.
    void Attach(CommandTarget& target);
    void Detach(CommandTarget& target);

private:
    QHash<QString, bool> Enabled;
    QHash<QString, bool> Checks;
    std::vector<CommandTarget*> Targets;
};
