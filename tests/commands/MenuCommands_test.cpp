// The File and Help menus' items by key.

#include "commands/MenuCommands.h"

#include "support/CommandFakes.h"
#include "core/BuildInfo.h"
#include "support/ScriptedShell.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// CommandServicesRig supplies the shell, the built bars and the recorders that MenuCommands is
// given here.
struct Rig : CommandServicesRig {
    MenuCommands Commands{{Built.Bars.Menu(), Scans, Window, Exports}};
    // Choose goes through Click with the item's index in the menu, the form in which the menu
    // reports a click.
    void Choose(const char* key) { Commands.Click(Built.Bars.Menu().IndexOf(QString::fromLatin1(key))); }
};

TEST(MenuCommands, ImportAddsThePrivateNetworksOfTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ranges.txt"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("192.168.1.10\r\n8.8.8.8\r\n10.0.0.5");
    file.close();
    Rig r;
    r.Shell.DialogAnswers = {path};
    r.Choose("MenuLoad");
    EXPECT_EQ(r.Scans.Calls, (QStringList{u"Source 192.168.1.10 Imported"_qs, u"Source 10.0.0.5 Imported"_qs}));
    ASSERT_EQ(r.Shell.Dialogs.size(), 1);
    EXPECT_TRUE(r.Shell.Dialogs[0].Open);
    EXPECT_EQ(r.Shell.Dialogs[0].Title, u"Import"_qs);
    EXPECT_EQ(r.Shell.Dialogs[0].Filters,
              (QStringList{u"Text File (*.txt)"_qs, u"CSV File (*.csv)"_qs, u"All Files (*)"_qs}));
    // The first filter, text files, is preselected.
    EXPECT_EQ(r.Shell.Dialogs[0].SelectedFilter, 0);
    // The import ends by saying what it did.
    ASSERT_EQ(r.Shell.Messages.size(), 1);
    EXPECT_EQ(r.Shell.Messages[0].Text,
              u"2 networks were added to the scan sources.\r\n1 line was not a private address."_qs);
    EXPECT_EQ(r.Shell.Messages[0].Icon, MessageIcon::Information);

    // A list written on Linux (LF only) imports the same; a network imported before is not new.
    file.remove();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("10.0.0.9\n10.9.9.9\n");
    file.close();
    r.Shell.DialogAnswers = {path};
    r.Choose("MenuLoad");
    EXPECT_EQ(r.Scans.Calls.mid(2), (QStringList{u"Source 10.0.0.9 Imported"_qs, u"Source 10.9.9.9 Imported"_qs}));
    EXPECT_EQ(r.Shell.Messages.last().Text,
              u"1 network was added to the scan sources; 1 network of the list already was one.\r\n"
              "0 lines were not private addresses."_qs);
}

TEST(MenuCommands, EachItemByKey)
{
    Rig r;
    r.Choose("mnuFile(3)");
    EXPECT_EQ(r.Window.Calls, QStringList{u"Close"_qs});
    r.Choose("SpiceworksExportScanMnu");
    // With no devices scanned, the inventory export only shows a notice; once Devices is set to 2,
    // it opens.
    EXPECT_EQ(r.Shell.Messages.last().Text, u"Please scan your network first, then try exporting again."_qs);
    EXPECT_EQ(r.Exports.InventoryOpened, 0);
    r.Scans.Devices = 2;
    r.Choose("SpiceworksExportScanMnu");
    EXPECT_EQ(r.Exports.InventoryOpened, 1);
    r.Shell.DialogAnswers = {u"/tmp/out"_qs};
    r.Choose("ExportScanMnu");
    // A save through this item gets the same .csv suffix as SaveGrid.
    EXPECT_EQ(r.Exports.Saved, QStringList{u"/tmp/out.csv"_qs});
    EXPECT_EQ(r.Shell.Dialogs.last().Title, u"Save Network Browser grid"_qs);
    r.Choose("mnuHelp(3)");
    EXPECT_EQ(r.Shell.Messages.last().Text, u"Quarvelin %1.%2.%3"_qs.arg(BuildInfo::VersionMajor)
                                                .arg(BuildInfo::VersionMinor)
                                                .arg(BuildInfo::VersionRevision));
    // The inert items change neither the messages nor the window calls.
    const int before = static_cast<int>(r.Shell.Messages.size());
    for (const char* inert : {"mnuHelp(0)", "blank", "mnuFileTOP"})
        r.Choose(inert);
    EXPECT_EQ(r.Shell.Messages.size(), before);
    EXPECT_EQ(r.Window.Calls, QStringList{u"Close"_qs});
}

} // namespace
