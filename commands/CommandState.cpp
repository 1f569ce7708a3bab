/*
 * Keeps the enabled and checked states of commands by key and pushes them to every attached
 * target, toolbar or menu, that carries the key. The maps remember each last value, so a target
 * attached later receives everything set before it. The bars attached at the end of CreateToolbars
 * are one such case. Detach must be called before a target is destroyed.
 */
#include "commands/CommandState.h"

#include <algorithm>
#include <utility>

void CommandState::SetCommandEnabled(const QString& key, bool enabled)
{
    // Stored even when no target has the key yet, so that Attach can replay it.
    Enabled.insert(key, enabled);
    for (CommandTarget* target : Targets)
        if (target->HasKey(key))
            target->SetEnabled(key, enabled);
}

std::optional<bool> CommandState::CommandEnabled(const QString& key) const
{
    if (!Enabled.contains(key))
        return std::nullopt;
    return Enabled.value(key);
}

std::optional<bool> CommandState::ToolbarButtonChecked(const QString& key) const
{
    // A user's click changes a button without passing here: a built button is asked first.
    for (const CommandTarget* target : Targets)
        if (target->HasKey(key))
            if (const std::optional<bool> checked = target->Checked(key))
                return checked;
    if (!Checks.contains(key))
        return std::nullopt;
    return Checks.value(key);
}

void CommandState::SetToolbarButtonChecked(const QString& key, bool checked)
{
    Checks.insert(key, checked);
    for (CommandTarget* target : Targets)
        if (target->HasKey(key))
            target->SetChecked(key, checked);
}

void CommandState::Attach(CommandTarget& target)
{
    // A target attached twice is listed once, so set calls do not reach it twice.
    if (std::find(Targets.begin(), Targets.end(), &target) == Targets.end())
        Targets.push_back(&target);
    for (auto it = Enabled.cbegin(); it != Enabled.cend(); ++it)
        if (target.HasKey(it.key()))
            target.SetEnabled(it.key(), it.value());
    for (auto it = Checks.cbegin(); it != Checks.cend(); ++it)
        if (target.HasKey(it.key()))
            target.SetChecked(it.key(), it.value());
}

void CommandState::Detach(CommandTarget& target)
{
    Targets.erase(std::remove(Targets.begin(), Targets.end(), &target), Targets.end());
}

void CommandState::CheckStartToggles(KeyedCollection& settings)
{
    // Progress detection, socket reuse and organisational units.
    static constexpr std::pair<const char*, const char*> Toggles[] = {
        {"DetProgBtn", "SetDetProg"}, {"ReuseTBButton", "ResuseSock"}, {"OUsTBButton", "ShowOUs"}};
    for (const auto& [button, setting] : Toggles) {
        // Each toggle starts checked, and any earlier value of its setting is removed before true
        // is added under the setting's key.
        SetToolbarButtonChecked(QString::fromLatin1(button), true);
        const QString key = QString::fromLatin1(setting);
        settings.Remove(key);
        settings.Add(Value(true), key);
    }
}
