// Saving an export tells the truth: a saved file holds every byte, a failed save says why and
// leaves the earlier file as it was.

#include "export/ExportFile.h"

#include "support/HostileFiles.h"
#include "support/WriteBarriers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
    const mode_t saved = ::umask(022);
    const bool first = ExportFile::Save(path, "old old old").Saved;
    ::umask(saved);
    ASSERT_TRUE(first);
    // The saved file is the user's, to open with any other program: the umask's mode when new,
    // and the mode it had when replaced.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QByteArray bytes(100000, 'x');
    const ExportFile::Outcome outcome = ExportFile::Save(path, bytes);
    EXPECT_TRUE(outcome.Saved) << outcome.Reason.toStdString();
    EXPECT_EQ(Read(path), bytes);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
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

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The disk fills or the file may grow no further halfway through the export: small exports that
// a buffered writer holds until its last flush, and large ones. The earlier file stays whole, no
// temporary file is left beside it, and the message says what the system said.
TEST(ExportFile, AFullDiskKeepsTheEarlierFileAndSaysWhy)
{
    enum class Limit { NearlyFullDisk, FileSizeLimit };
    struct Case {
        const char* What;
        Limit How;
        qsizetype Bytes;
        int Error;
    };
    const Case cases[] = {
        {"10 KB onto a disk with 8 KiB free", Limit::NearlyFullDisk, 10 * 1000, ENOSPC},
        {"200 KB onto a disk with 8 KiB free", Limit::NearlyFullDisk, 200 * 1000, ENOSPC},
        {"3 KB onto a full disk", Limit::NearlyFullDisk, 3 * 1000, ENOSPC},
        {"10 KB past a 4 KiB file size limit", Limit::FileSizeLimit, 10 * 1000, EFBIG},
        {"200 KB past a 4 KiB file size limit", Limit::FileSizeLimit, 200 * 1000, EFBIG},
    };
    const QByteArray earlier("\"Name\",\"IP\"\r\n\"pc\",\"10.0.0.1\"\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("disk"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("grid.csv"));
        std::optional<WriteBarriers::SmallDisk> disk;
        if (c.How == Limit::NearlyFullDisk) {
            disk.emplace(folder, 1024 * 1024);
            if (!disk->Skip.isEmpty()) {
                std::printf("skipping \"%s\": %s\n", c.What, qPrintable(disk->Skip));
                continue;
            }
        }
        ASSERT_TRUE(ExportFile::Save(path, earlier).Saved);
        ExportFile::Outcome outcome;
        if (disk) {
            ASSERT_TRUE(disk->Fill(c.Bytes > 4096 ? 8192 : 0));
            outcome = ExportFile::Save(path, QByteArray(c.Bytes, 'x'));
        } else {
            WriteBarriers::FileSizeLimit limit(4096);
            ASSERT_EQ(limit.Skip, QString());
            outcome = ExportFile::Save(path, QByteArray(c.Bytes, 'x'));
        }
        EXPECT_FALSE(outcome.Saved);
        EXPECT_EQ(outcome.Reason, SystemText(c.Error));
        EXPECT_EQ(Read(path), earlier);
        QStringList after = Entries(folder);
        after.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(after, QStringList{QStringLiteral("grid.csv")}) << "a temporary file was left";
    }
}

// A link, a FIFO, a device or a folder where the export would go stays as it is, and no file it
// points at is replaced: the program may run as root in a folder others can write.
TEST(ExportFile, RefusesAnythingButARegularFileInPlaceOfTheFile)
{
    for (const HostileFiles::Kind kind : HostileFiles::WriteKinds) {
        SCOPED_TRACE(HostileFiles::NameOf(kind));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("shared"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("grid.csv"));
        const QString skip = HostileFiles::Make(kind, path, outside);
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", HostileFiles::NameOf(kind), qPrintable(skip));
            continue;
        }
        const ExportFile::Outcome outcome = ExportFile::Save(path, "\"written\"\r\n");
        EXPECT_FALSE(outcome.Saved);
        const char* why = kind == HostileFiles::Kind::Folder ? "it is a folder"
            : kind == HostileFiles::Kind::DeviceNode || kind == HostileFiles::Kind::Fifo ? "it is not a regular file"
                                                                                        : "it is a symbolic link";
        EXPECT_TRUE(outcome.Reason.startsWith(QLatin1String(why))) << outcome.Reason.toStdString();
        EXPECT_TRUE(outcome.Reason.contains(QLatin1String("choose another name"))) << outcome.Reason.toStdString();
        EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString());
        EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("grid.csv")}) << "a temporary file was left";
    }
}

// A folder reached through a link is the user's way of naming it: the file goes into the folder.
TEST(ExportFile, WritesIntoAFolderNamedThroughALink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(linked).constData()), 0);
    const ExportFile::Outcome outcome = ExportFile::Save(QDir(linked).filePath(QStringLiteral("grid.csv")), "abc");
    EXPECT_TRUE(outcome.Saved) << outcome.Reason.toStdString();
    EXPECT_EQ(Read(QDir(real).filePath(QStringLiteral("grid.csv"))), QByteArray("abc"));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}

TEST(ExportFile, EmptyNameIsRefused)
{
    EXPECT_FALSE(ExportFile::Save(QString(), "x").Saved);
}

} // namespace
