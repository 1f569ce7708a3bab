/*
 * Tests IsProcessRunning, which looks for a name among running processes, ignoring case and
 * matching any part of a name. The first test searches the real process list for this test binary.
 * The second builds a fake /proc tree with FakeProc and passes its root as the third argument.
 * This pins which name each entry is matched by: the exe link's file name first, else the first
 * command-line word, else the short name in comm.
 */
#include "core/modTaskList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A process tree laid out like /proc.
class FakeProc {
public:
    // Makes the folder under the fake root, an exe symlink to exeTarget unless that is empty, and
    // cmdline and comm files holding the given bytes.
    void AddProcess(const QString& folder, const QString& exeTarget, const QByteArray& cmdline, const QByteArray& comm)
    {
        const QString path = Root.filePath(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        if (!exeTarget.isEmpty()) {
            ASSERT_TRUE(QFile::link(exeTarget, path + QStringLiteral("/exe")));
        }
        Write(path + QStringLiteral("/cmdline"), cmdline);
        Write(path + QStringLiteral("/comm"), comm);
    }
    QString Path() const { return Root.path(); }

private:
    // A failing ASSERT here ends only this helper, not the calling test.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The whole fake tree is deleted together with the FakeProc.
    QTemporaryDir Root;
};

} // namespace

TEST(modTaskList, FindsTheOwnProcessIgnoringCase)
{
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_FALSE(own.isEmpty());
    QString swapped = own;
    // Swapping each letter's case gives a name that differs from the real one only in case, so a
    // match shows that case is ignored. The ASSERT_NE needs the name to hold at least one letter.
    for (QChar& c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    ASSERT_NE(swapped, own);

    EXPECT_TRUE(modTaskList::IsProcessRunning(swapped, false));
    EXPECT_TRUE(modTaskList::IsProcessRunning(swapped, true)); // the guard was cleared after the first search
    EXPECT_TRUE(modTaskList::IsProcessRunning(own.mid(2, 6).toUpper(), false));
    EXPECT_FALSE(modTaskList::IsProcessRunning(QUuid::createUuid().toString(QUuid::WithoutBraces), false));
    // An empty name is reported as running, here and for a missing root at the end.
    EXPECT_TRUE(modTaskList::IsProcessRunning(QString(), false));
}

TEST(modTaskList, ExecutableNameFallsBackToCommandLineThenShortName)
{
    FakeProc proc;
    // Each QByteArray is given an explicit length so that its embedded nuls are kept, e.g.
    // "ignored\0" is 8 bytes.
    proc.AddProcess(QStringLiteral("101"), QStringLiteral("/opt/Spiceworks/Spiceworks.exe"), QByteArray("ignored\0", 8), "ignored\n");
    proc.AddProcess(QStringLiteral("202"), QString(), QByteArray("/usr/bin/spiceworks-agent\0--flag\0", 34), "spiceworks-agen\n");
    proc.AddProcess(QStringLiteral("303"), QString(), QByteArray(), "kworker/0:1\n");
    proc.AddProcess(QStringLiteral("404"), QStringLiteral("/usr/bin/python3.11"), QByteArray("/srv/Inventory-Tool.py\0", 23), "Inventory-Tool\n");
    // The folders "self" and "12x" are not process ids, so their entries are never matched.
    proc.AddProcess(QStringLiteral("self"), QStringLiteral("/usr/bin/NotAProcess"), QByteArray(), "NotAProcess\n");
    proc.AddProcess(QStringLiteral("12x"), QStringLiteral("/usr/bin/NotAProcessEither"), QByteArray(), QByteArray());

    struct Case {
        const char* Name;
        bool Expected;
    };
    const Case cases[] = {
        {"spiceworks", true},        // the executable link
        {"SPICEWORKS.EXE", true},
        {"opt", false},              // only the file name counts, not its folder
        {"SPICEWORKS-AGENT", true},  // the first word of the command line
        {"--flag", false},
        {"kworker/0", true},         // the short name, when there is nothing else
        {"python3", true},
        {"Inventory-Tool", false},   // the executable link wins over the command line and short name
        {"NotAProcess", false},      // folders that are no process id are skipped
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modTaskList::IsProcessRunning(QLatin1String(c.Name), false, proc.Path()), c.Expected) << c.Name;

    // A root that does not exist gives false for any non-empty name.
    EXPECT_FALSE(modTaskList::IsProcessRunning(QStringLiteral("x"), false, proc.Path() + QStringLiteral("/missing")));
    EXPECT_TRUE(modTaskList::IsProcessRunning(QString(), false, proc.Path() + QStringLiteral("/missing")));
}
