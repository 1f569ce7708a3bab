// Saving and uploading the grid: the outcome the user is told, the name really written.

#include "commands/GridCommands.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

namespace {

// Each case scripts the dialog's answer and whether the recording export's write works, then
// checks the name written, the single message and the dialog's settings. SaveGrid receives no
// shell, yet its dialogs and messages land in the one built here, so a fresh shell is made for
// each case.
TEST(GridCommands, SaveReportsTheRealOutcomeUnderTheNameWritten)
{
    struct Case {
        const char* What;
        QString Chosen;
        bool Works;
        QStringList Saved;
        QString Message;
        MessageIcon Icon;
    };
    // The extension is added only when the chosen name lacks one: "/tmp/scan" becomes
    // "/tmp/scan.csv", while "/tmp/scan.CSV" is written as chosen. A failed write still reaches
    // the export under the final name, and the message becomes a warning carrying the export's
    // reason.
    const Case cases[] = {
        {"plain name", u"/tmp/scan"_qs, true, {u"/tmp/scan.csv"_qs}, u"Network Browser data saved to /tmp/scan.csv"_qs,
         MessageIcon::Information},
        {"upper-case extension kept", u"/tmp/scan.CSV"_qs, true, {u"/tmp/scan.CSV"_qs},
         u"Network Browser data saved to /tmp/scan.CSV"_qs, MessageIcon::Information},
        {"a write that fails says so", u"/tmp/scan.csv"_qs, false, {u"/tmp/scan.csv"_qs},
         u"Network Browser data could not be saved to /tmp/scan.csv: disk full"_qs, MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        ScriptedShell shell;
        shell.DialogAnswers = {c.Chosen};
        RecordingExports exports;
        exports.SaveWorks = c.Works;
        GridCommands::SaveGrid(exports, u"Save CSV"_qs);
        EXPECT_EQ(exports.Saved, c.Saved) << c.What;
        ASSERT_EQ(shell.Messages.size(), 1) << c.What;
        EXPECT_EQ(shell.Messages[0].Text, c.Message) << c.What;
        EXPECT_EQ(shell.Messages[0].Icon, c.Icon) << c.What;
        // The dialog adds the extension itself, so it asks before replacing the final name.
        ASSERT_EQ(shell.Dialogs.size(), 1);
        EXPECT_EQ(shell.Dialogs[0].DefaultSuffix, u"csv"_qs);
        EXPECT_FALSE(shell.Dialogs[0].Open);
        EXPECT_EQ(shell.Dialogs[0].Title, u"Save CSV"_qs);
    }
    // With no dialog answer scripted the dialog yields nothing, so no file is written and no
    // message is shown.
    ScriptedShell cancelled;
    RecordingExports none;
    GridCommands::SaveGrid(none, u"Save CSV"_qs);
    EXPECT_TRUE(none.Saved.isEmpty());
    EXPECT_TRUE(cancelled.Messages.isEmpty());
}

TEST(GridCommands, WithoutTheExportASaveSaysItWroteNothing)
{
    ScriptedShell shell;
    shell.DialogAnswers = {u"/tmp/scan"_qs};
    NoExportService none;
    GridCommands::SaveGrid(none, u"Save CSV"_qs);
    ASSERT_EQ(shell.Messages.size(), 1);
    // Only the start is checked: the name still gets its extension as in a normal save, and the
    // reason after it comes from the export service that cannot save.
    EXPECT_TRUE(shell.Messages[0].Text.startsWith(u"Network Browser data could not be saved to /tmp/scan.csv"_qs));
}

TEST(GridCommands, UploadAsksForANoteAndCancelUploadsNothing)
{
    ScriptedShell shell;
    // The first answer cancels the input box and uploads nothing; the second accepts an empty
    // note, which is still uploaded as "".
    shell.InputAnswers = {std::nullopt, u""_qs};
    RecordingExports exports;
    GridCommands::UploadGrid(exports);
    EXPECT_TRUE(exports.Uploads.isEmpty());
    GridCommands::UploadGrid(exports);
    EXPECT_EQ(exports.Uploads, QStringList{u""_qs});
    EXPECT_EQ(shell.InputBoxes[0].Title, u"Upload Network Browser Grid as CSV"_qs);
    // The user decides knowing everything that leaves the computer, not only the grid.
    EXPECT_TRUE(shell.InputBoxes[0].Prompt.contains(u"this computer's name"_qs));
    EXPECT_TRUE(shell.InputBoxes[0].Prompt.contains(u"activity log"_qs));
}

} // namespace
