// The state of the buttons by key: kept before the bars exist, applied when they are attached,
// then read from and written to the bars that carry the key.

#include "commands/CommandState.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

class FakeBar final : public CommandTarget {
public:
    explicit FakeBar(QStringList keys) : Keys(std::move(keys)) {}
    bool HasKey(const QString& key) const override { return Keys.contains(key); }
    void SetEnabled(const QString& key, bool enabled) override { Enabled[key] = enabled; }
    std::optional<bool> Checked(const QString& key) const override
    {
        if (!Checks.contains(key))
            return std::nullopt;
        return Checks.value(key);
    }
    void SetChecked(const QString& key, bool checked) override { Checks[key] = checked; }
    QStringList Keys;
    QHash<QString, bool> Enabled;
    QHash<QString, bool> Checks;
};

TEST(CommandState, KeepsStateByKeyBeforeAnyBarExists)
{
    CommandState state;
    EXPECT_EQ(state.CommandEnabled(u"AbortBtn"_qs), std::nullopt);
    EXPECT_EQ(state.ToolbarButtonChecked(u"ColLock16TBtn"_qs), std::nullopt);
    state.SetCommandEnabled(u"AbortBtn"_qs, false);
    state.SetToolbarButtonChecked(u"ColLock16TBtn"_qs, true);
    EXPECT_EQ(state.CommandEnabled(u"AbortBtn"_qs), false);
    EXPECT_EQ(state.ToolbarButtonChecked(u"ColLock16TBtn"_qs), true);
}

TEST(CommandState, AppliesEarlierStateToAnAttachedBarAndFollowsItsClicks)
{
    CommandState state;
    state.SetCommandEnabled(u"AbortBtn"_qs, false);
    state.SetCommandEnabled(u"RefreshMnu"_qs, false);
    state.SetToolbarButtonChecked(u"GridInfoTips16TBtn"_qs, true);
    FakeBar bar({u"AbortBtn"_qs, u"GridInfoTips16TBtn"_qs});
    state.Attach(bar);
    EXPECT_EQ(bar.Enabled.value(u"AbortBtn"_qs, true), false);
    EXPECT_FALSE(bar.Enabled.contains(u"RefreshMnu"_qs));
    EXPECT_TRUE(bar.Checks.value(u"GridInfoTips16TBtn"_qs));

    // The engine's later changes go to the bar; a key no bar carries stays in the state.
    state.SetCommandEnabled(u"AbortBtn"_qs, true);
    state.SetCommandEnabled(u"RefreshMnu"_qs, true);
    EXPECT_TRUE(bar.Enabled.value(u"AbortBtn"_qs));
    EXPECT_EQ(state.CommandEnabled(u"RefreshMnu"_qs), true);

    // A user's click changes the button only; the settings file must read what the button shows.
    bar.Checks[u"GridInfoTips16TBtn"_qs] = false;
    EXPECT_EQ(state.ToolbarButtonChecked(u"GridInfoTips16TBtn"_qs), false);

    state.Detach(bar);
    state.SetCommandEnabled(u"AbortBtn"_qs, false);
    EXPECT_TRUE(bar.Enabled.value(u"AbortBtn"_qs));
}

} // namespace
