// Saving an export tells the truth: a saved file holds every byte, a failed save says why and
// leaves the earlier file as it was.

#include "export/ExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ExportFile, WritesEveryByteAndReplacesAnEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(ExportFile::Save(path, "old old old").Saved);
    const QByteArray bytes(100000, 'x');
    const ExportFile::Outcome outcome = ExportFile::Save(path, bytes);
    EXPECT_TRUE(outcome.Saved) << outcome.Reason.toStdString();
    EXPECT_EQ(Read(path), bytes);
    // Exports hold names and addresses of the user's network: owner only, whatever the umask.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ExportFile, MissingFolderIsAFailureWithAReason)
{
    QTemporaryDir dir;
    const ExportFile::Outcome outcome = ExportFile::Save(dir.filePath(QStringLiteral("no/such/folder/grid.csv")), "abc");
    EXPECT_FALSE(outcome.Saved);
    EXPECT_FALSE(outcome.Reason.isEmpty());
}

TEST(ExportFile, UnwritableFolderKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString path = dir.filePath(QStringLiteral("kept.csv"));
    ASSERT_TRUE(ExportFile::Save(path, "earlier").Saved);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
    const ExportFile::Outcome outcome = ExportFile::Save(path, "later");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_FALSE(outcome.Saved);
    EXPECT_EQ(Read(path), QByteArray("earlier"));
}

TEST(ExportFile, FolderInPlaceOfTheFileIsAFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(ExportFile::Save(path, "abc").Saved);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(ExportFile, EmptyNameIsRefused)
{
    EXPECT_FALSE(ExportFile::Save(QString(), "x").Saved);
}

} // namespace
