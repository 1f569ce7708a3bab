// Closing the welcome panel makes the browser pane's command bar usable; Abort follows the scan.

#include "commands/WelcomePanel.h"

#include "support/CommandFakes.h"

#include <gtest/gtest.h>

TEST(WelcomePanel, ClosingItEnablesTheCommandBarAndLeavesAbortToTheScan)
{
    struct Case {
        const char* Name;
        bool ScanRunning;
        bool AbortEnabled;
    };
    for (const Case& c : {Case{"no scan runs", false, false}, Case{"a scan runs", true, true}}) {
        SCOPED_TRACE(c.Name);
        BuiltBars built;
        KeyedToolbar& bar = built.Bars.Browsers2_16TB();
        // Disabled before the panel closes, as the welcome panel leaves them.
        for (const char* key : {"ScanAll16TB", "ScanRange16TB", "Settings16TBtn", "MutexPauseBtn"})
            built.State.SetCommandEnabled(QString::fromLatin1(key), false);
        WelcomePanel::EnableCommandBar(bar, built.State, c.ScanRunning);
        for (int i = 0; i < bar.Count(); ++i) {
            const QString key = bar.Key(i);
            if (key.isEmpty())
                continue;
            EXPECT_EQ(bar.IsEnabled(key), key == u"AbortBtn" ? c.AbortEnabled : true) << key.toStdString();
            EXPECT_EQ(built.State.CommandEnabled(key), bar.IsEnabled(key)) << key.toStdString();
        }
        // The keys the 20-pixel bar shares follow.
        EXPECT_TRUE(built.Bars.Browsers20TB().IsEnabled(u"AddIPRange20Btn"_qs));
    }
}
