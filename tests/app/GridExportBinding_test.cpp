// The program's grid export service: the Upload Grid command's note reaches the upload, and the
// user sees exactly one message with its real outcome.

#include "browser/NetBrowser.h"
#include "app/GridExportBinding.h"

#include "commands/GridCommands.h"
#include "platform/grid/Grid.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

// Both cases answer with HTTP 200, and only the response body differs, so the message must follow
// the uploader's reading of the body, not the status code.
TEST(GridExportBinding, UploadGridShowsOneMessageWithTheOutcome)
{
    NetBrowser owner;
    Grid& browser = owner.ViewModel();
    browser.AddCol(QStringLiteral("NBIP"), QStringLiteral("IP Address"));
    browser.SetCellValue(browser.AddRow(), 1, Value(QStringLiteral("10.0.0.1")));
    Grid log;
    log.AddCol(QStringLiteral("Line"), QStringLiteral("Line"));
    ScriptedShell shell;
    GridExportBinding exports(GridExportBinding::Links{owner, {}, log, QStringLiteral("lab-pc"), {}});

    const struct {
        const char* Name;
        LoopbackHttpServer::Answer Answer;
        // Only the start of the message is compared, since the accepted message continues after
        // "as: ".
        const char* MessageStart;
    } cases[] = {
        {"accepted", {200, "OK", "upok", false}, "Grid data was successfully sent as: "},
        {"refused", {200, "OK", "no", false}, "ERROR uploading grid using HTTP POST: 200"},
    };
    for (const auto& c : cases) {
        // A new server for each case, so Requests() holds only this case's request.
        LoopbackHttpServer server({c.Answer});
        GridUploadSettings settings;
        settings.Address = QStringLiteral("http://127.0.0.1:%1/uploader.php").arg(server.Port);
        exports.SetUploadSettings(settings);
        shell.Messages.clear();
        // Answers the note prompt; the note "first run" shows up in the body as part of a
        // "_FirstRun.csv" name.
        shell.InputAnswers = {QStringLiteral("first run")};
        GridCommands::UploadGrid(exports);
        // The upload runs on the event loop, so the case waits until the uploader stops; ASSERT
        // ends the case if it never stops, before the messages are read.
        ASSERT_TRUE(RunEventsUntil([&] { return !exports.Uploader().IsRunning(); })) << c.Name;
        ASSERT_EQ(shell.Messages.size(), 1) << c.Name;
        EXPECT_TRUE(shell.Messages[0].Text.startsWith(QString::fromLatin1(c.MessageStart)))
            << c.Name << ": " << shell.Messages[0].Text.toStdString();
        ASSERT_EQ(server.Requests().size(), 1) << c.Name;
        EXPECT_TRUE(server.Requests()[0].Body.contains("_FirstRun.csv")) << c.Name;
        EXPECT_TRUE(server.Requests()[0].Body.contains("10.0.0.1")) << c.Name;
    }
}
