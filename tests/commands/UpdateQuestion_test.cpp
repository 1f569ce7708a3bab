// When the update check on demand asks first, and what.

#include "commands/UpdateQuestion.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

namespace {

// 14 December 2026, 10:20:30 and offsets from it in seconds.
OleDate At(double seconds)
{
    // The fractional part is seconds of the day over 86400: offset 0 is 37,230 s into day 46370.
    return OleDate(46370.0 + (10 * 3600 + 20 * 60 + 30 + seconds) / 86400.0);
}

TEST(UpdateQuestion, TextsByMinutesSinceTheLastCheck)
{
    const QString lessThan = u"It's been less than a minute since the last web update check."_qs;
    const QString beta = u"\r\n(This beta currently checks for updates every time it's started)"_qs;
    const QString ask = u"\r\n\r\nDo you want to check again so soon?"_qs;
    struct Case {
        const char* What;
        double LastOffset;
        double NowOffset;
        bool BetaLine;
        QString Text;
    };
    // Minutes count by clock minute: 10:20:55 to 10:21:25 is only 30 s, but it crosses one minute,
    // so "1 minutes". At 120 minutes the text is empty and nothing is asked. A check dated later
    // still gives the gap, here 10 minutes.
    const Case cases[] = {
        {"same minute", 0, 20, true, lessThan + beta + ask},
        {"same minute, link bar", 0, 20, false, lessThan + ask},
        {"30 s later in the next minute", 25, 55, false, u"It's been 1 minutes since the web update check."_qs + ask},
        {"119 minutes", 0, 119 * 60, true, u"It's been 119 minutes since the web update check."_qs + beta + ask},
        {"120 minutes", 0, 120 * 60, true, QString()},
        {"a check dated later than now", 600, 0, false, u"It's been 10 minutes since the web update check."_qs + ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateQuestion::Text(At(c.LastOffset), At(c.NowOffset), c.BetaLine), c.Text) << c.What;
    // A default date counts as never checked, so there is no question.
    EXPECT_EQ(UpdateQuestion::Text(OleDate(), At(0), true), QString()) << "never checked";
}

TEST(UpdateQuestion, NoLeavesEverythingAndNothingNewSaysSo)
{
    ScriptedShell shell;
    RecordingUpdates updates;
    updates.Last = At(0);
    shell.Answers = {MessageAnswer::No};
    // 30 s after the last check the question is asked, and No means no check.
    UpdateQuestion::CheckOnDemand(updates, At(30), false);
    EXPECT_TRUE(updates.Checks.isEmpty());
    shell.Answers = {MessageAnswer::Yes};
    UpdateQuestion::CheckOnDemand(updates, At(30), false);
    // Yes runs the check with an empty argument, and the recording updater has nothing new.
    EXPECT_EQ(updates.Checks, QStringList{QString()});
    EXPECT_EQ(shell.Messages.last().Text, u"No new update found."_qs);
}

} // namespace
