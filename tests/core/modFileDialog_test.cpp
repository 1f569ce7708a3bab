#include "core/modFileDialog.h"

#include "support/ScriptedShell.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace modFileDialog;

TEST(modFileDialog, FilterTextBecomesNameFilters)
{
    struct Case {
        const char* Filter;
        QStringList Expected;
    };
    const Case cases[] = {
        {"CSV File (*.csv)|*.csv", {"CSV File (*.csv)"}},
        {"CSV File (*.csv)|*.csv|All Files (*.*)|*.*", {"CSV File (*.csv)", "All Files (*)"}},
        // The name does not show its pattern: it is added once.
        {"Comma separated|*.csv", {"Comma separated (*.csv)"}},
        // A pattern list separated by ";" (with or without blanks).
        {"Pictures (*.png;*.jpg)|*.png;*.jpg", {"Pictures (*.png *.jpg)"}},
        {"Pictures|*.png; *.jpg", {"Pictures (*.png *.jpg)"}},
        // The shown patterns differ in case only: still the same patterns.
        {"Text (*.TXT)|*.txt", {"Text (*.txt)"}},
        // Parentheses that do not show the pattern are kept and the pattern follows.
        {"Report (old)|*.rpt", {"Report (old) (*.rpt)"}},
        {"All (*.*)|*.*", {"All (*)"}},
        // A name without a pattern at the end is left out; an empty part ends the list.
        {"CSV File (*.csv)|*.csv|Dangling", {"CSV File (*.csv)"}},
        {"CSV File (*.csv)|*.csv|", {"CSV File (*.csv)"}},
        {"A|*.a||*.b|B|*.c", {"A (*.a)"}},
        {"A|*.a|B||C|*.c", {"A (*.a)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToNameFilters(QLatin1String(c.Filter)), c.Expected) << c.Filter;
}

TEST(modFileDialog, SaveDialogOffersTheFilterAndCancelGivesEmptyText)
{
    ScriptedShell shell;
    const QString result =
        ShowFileDialog(QStringLiteral("hosts.csv"), QStringLiteral("CSV File (*.csv)|*.csv"), 1,
                       QStringLiteral("Export"), false);
    EXPECT_EQ(result, QString());
    ASSERT_EQ(shell.Dialogs.size(), 1);
    const FileDialogRequest& r = shell.Dialogs.first();
    EXPECT_EQ(r.InitialFile, QStringLiteral("hosts.csv"));
    EXPECT_EQ(r.Filters, QStringList{QStringLiteral("CSV File (*.csv)")});
    EXPECT_EQ(r.SelectedFilter, 0);
    EXPECT_EQ(r.Title, QStringLiteral("Export"));
    EXPECT_FALSE(r.Open);
    EXPECT_EQ(r.Owner, nullptr);
}

TEST(modFileDialog, OpenDialogReturnsTheChosenPathWithOwnerAndIndex)
{
    ScriptedShell shell;
    QObject owner;
    shell.DialogAnswers = {QStringLiteral("/tmp/list.txt"), QStringLiteral("/tmp/a.csv") + QChar(u'\0') + QStringLiteral("junk")};
    const QString filter = QStringLiteral("CSV File (*.csv)|*.csv|All Files (*.*)|*.*");

    EXPECT_EQ(ShowFileDialog(QString(), filter, 2, QStringLiteral("Open"), true, &owner), QStringLiteral("/tmp/list.txt"));
    EXPECT_EQ(ShowFileDialog(QString(), filter, 1, QStringLiteral("Open"), true), QStringLiteral("/tmp/a.csv"));
    ASSERT_EQ(shell.Dialogs.size(), 2);
    EXPECT_TRUE(shell.Dialogs[0].Open);
    EXPECT_EQ(shell.Dialogs[0].Owner, &owner);
    EXPECT_EQ(shell.Dialogs[0].SelectedFilter, 1);
    EXPECT_EQ(shell.Dialogs[1].SelectedFilter, 0);

    // Indexes outside the list select the first entry.
    for (int index : {0, 3, -1}) {
        ShowFileDialog(QString(), filter, index, QString(), true);
        EXPECT_EQ(shell.Dialogs.last().SelectedFilter, 0) << index;
    }
}

TEST(modFileDialog, TrimAtNull)
{
    EXPECT_EQ(TrimAtNull(QStringLiteral("no nul here")), QStringLiteral("no nul here"));
    EXPECT_EQ(TrimAtNull(QString()), QString());
    EXPECT_EQ(TrimAtNull(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd") + QChar(u'\0')), QStringLiteral("ab"));
    EXPECT_EQ(TrimAtNull(QString(QChar(u'\0')) + QStringLiteral("x")), QString());
}
