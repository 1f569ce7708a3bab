/*
 * Checks the update-offer dialog, which is built over a main window from an offer, download
 * settings, an installer launcher and a callback. It shows the versions and release notes as plain
 * text and lets the user copy the download address. Before a download, reject closes the dialog
 * and schedules its deletion. Once OK starts a download, the OK, Copy and Close buttons are
 * disabled and reject leaves the dialog open. NeverLauncher fails every launch, so no test reaches
 * an installer.
 */
#include "support/ScriptedShell.h"

#include "update/InstallerLauncher.h"
#include "update/WebUpdateDL.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class NeverLauncher final : public InstallerLauncher {
public:
    bool Launch(const QString&, QString*) override { return false; }
};

// The release notes hold markup and an ampersand, so the tests can see them kept as literal text.
UpdateOffer Offer()
{
    return {ProgramVersion{2, 1, 35}, QStringLiteral("2.1.36"), QDate(2026, 6, 30),
            QUrl(QStringLiteral("https://dl.quarvelin.invalid/q.deb")), QStringLiteral("<b>bold</b> & <a href=x>link</a>")};
}

TEST(WebUpdateDL, ShowsTheOfferAsPlainTextOverTheMainWindow)
{
    ScriptedShell shell;
    QWidget mainWindow;
    NeverLauncher launcher;
    // The dialog is held through QPointer so the tests can tell whether deferred deletion has
    // removed it.
    QPointer<WebUpdateDL> dialog = new WebUpdateDL(Offer(), DownloadSettings(), launcher, [] {}, &mainWindow);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &mainWindow);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New version available"));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(dialog->VersionInstalled->text(), QStringLiteral("2.1.35"));
    EXPECT_EQ(dialog->VersionAvailable->text(), QStringLiteral("2.1.36 (Released on Tuesday, June 30, 2026)"));
    EXPECT_EQ(dialog->VersionAvailable->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->UpdateTB->toPlainText(), QStringLiteral("<b>bold</b> & <a href=x>link</a>"));
    EXPECT_TRUE(dialog->UpdateTB->isReadOnly());
    EXPECT_FALSE(dialog->CancelBtn->isEnabled());
    EXPECT_EQ(dialog->lblCBytes->text(), QStringLiteral("Click below to start download..."));

    dialog->CopyBtn->click();
    ASSERT_EQ(shell.Messages.size(), 1);
    EXPECT_EQ(shell.Messages[0].Text, QStringLiteral("The URL: 'https://dl.quarvelin.invalid/q.deb' was copied to your clipboard."));
    // With the clipboard refusing once, the second copy reports the address inside the message
    // text itself.
    shell.ClipboardRefusals = 1;
    shell.Clipboard.clear();
    dialog->CopyBtn->click();
    ASSERT_EQ(shell.Messages.size(), 2);
    EXPECT_TRUE(shell.Messages[1].Text.endsWith(QStringLiteral("The URL is: https://dl.quarvelin.invalid/q.deb")));

    // Esc closes the dialog while Close works.
    dialog->reject();
    // Deletion is deferred, so the posted DeferredDelete events must run before the pointer can
    // become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(WebUpdateDL, OnceADownloadStartsOnlyCancelWorks)
{
    ScriptedShell shell;
    QWidget mainWindow;
    NeverLauncher launcher;
    DownloadSettings settings;
    QPointer<WebUpdateDL> dialog = new WebUpdateDL(Offer(), settings, launcher, [] {}, &mainWindow);
    dialog->OkBtn->click();
    EXPECT_FALSE(dialog->OkBtn->isEnabled());
    EXPECT_FALSE(dialog->CopyBtn->isEnabled());
    EXPECT_FALSE(dialog->CloseBtn->isEnabled());
    EXPECT_EQ(dialog->lblCBytes->text(), QStringLiteral("Accessing update, please wait..."));
    dialog->reject(); // Esc does nothing now
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    // The dialog survived reject, so the test deletes it itself.
    delete dialog.data();
}

} // namespace
