/*
 * Tests FileHelpers' reading, writing, deleting and path splitting inside a fresh temporary folder
 * per test. ScriptedShell records message boxes and RecordingLog records activity-log lines, so
 * the tests can check what each failure reports. A missing file or a folder reads as empty with no
 * message. A failed open, a failed read or a non-regular file reads as empty with one "ERROR
 * loading file:" message. Written lines end in CRLF and new files get mode 0600. A bad write path
 * fails silently, while a link, FIFO or device in the file's place is refused with one log line.
 */
#include "core/FileHelpers.h"

#include "core/ActivityLogger.h"
#include "support/HostileFiles.h"
#include "support/RecordingLog.h"
#include "support/ScriptedShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder and ScriptedShell. An empty Shell.Messages at the end
// means no message box was shown.
class FileHelpersTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return Dir.filePath(name); }

    void Create(const QString& name, const QByteArray& bytes) const
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray BytesOf(const QString& path)
    {
        QFile file(path);
        // The marker text keeps a failed read from ever equalling expected file content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir Dir;
    ScriptedShell Shell;
};

// A Unix-domain socket file: it exists and is no folder, but opening it fails (even for root).
class SocketFile {
public:
    explicit SocketFile(const QString& path)
    {
        Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address is zero-initialised and the name must be strictly shorter than sun_path, so
        // the terminating zero always fits. A longer path leaves Bound false, which the test
        // asserts on.
        if (static_cast<std::size_t>(name.size()) < sizeof address.sun_path) {
            std::copy(name.begin(), name.end(), address.sun_path);
            // A successful bind creates the socket's entry in the file system at `path`.
            Bound = ::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~SocketFile() { ::close(Fd); }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    bool Bound = false;

private:
    int Fd = -1;
};


} // namespace

TEST_F(FileHelpersTest, LoadTextFileOfNoFileIsEmptyWithoutMessage)
{
    QDir(Dir.path()).mkdir(QStringLiteral("folder"));
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("missing.txt"))), QString());
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("folder"))), QString());
    EXPECT_EQ(FileHelpers::LoadTextFile(QString()), QString());
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(FileHelpersTest, LoadTextFileReadsTheWholeFileAsUtf8)
{
    Create(QStringLiteral("t.txt"), QByteArray("Caf\xc3\xa9 line 1\r\nline 2\r\n"));
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("t.txt"))), QStringLiteral(u"Café line 1\r\nline 2\r\n"));
    // Larger than one read chunk.
    const QByteArray big(200 * 1024 + 7, 'x');
    Create(QStringLiteral("big.txt"), big);
    // The content is all ASCII, so the character count of the decoded text must equal the byte
    // count.
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("big.txt"))).size(), big.size());
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(FileHelpersTest, LoadTextFileReportsAFailedOpen)
{
    const QString path = PathOf(QStringLiteral("sock"));
    // A socket passes FileExists, but opening it fails, which drives LoadTextFile into its
    // open-failure report.
    SocketFile socket(path);
    ASSERT_TRUE(socket.Bound);
    ASSERT_TRUE(FileHelpers::FileExists(path));

    EXPECT_EQ(FileHelpers::LoadTextFile(path), QString());
    ASSERT_EQ(Shell.Messages.size(), 1);
    const ScriptedShell::Message& m = Shell.Messages.first();
    const QString head = QStringLiteral("ERROR loading file: ") + path + QStringLiteral("\r\n");
    EXPECT_TRUE(m.Text.startsWith(head)) << m.Text.toStdString();
    EXPECT_GT(m.Text.size(), head.size()) << "the system's description of the error follows";
    EXPECT_EQ(m.Icon, MessageIcon::Error);
    EXPECT_EQ(m.Buttons, MessageButtons::Ok);
}

TEST_F(FileHelpersTest, LoadTextFileReportsAFailedRead)
{
    // Opening the own memory image works; reading at address 0 fails.
    const QString path = QStringLiteral("/proc/self/mem");
    ASSERT_TRUE(FileHelpers::FileExists(path));
    EXPECT_EQ(FileHelpers::LoadTextFile(path), QString());
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_TRUE(Shell.Messages.first().Text.startsWith(QStringLiteral("ERROR loading file: /proc/self/mem\r\n")));
}

// Replacing truncates the file, appending adds to it, and both add CRLF after the text.
TEST_F(FileHelpersTest, WriteTextFileEndsWithCrLfAndReplacesOrAppends)
{
    const QString path = PathOf(QStringLiteral("w.txt"));
    FileHelpers::WriteTextFile(path, QStringLiteral(u"Grüße"), false);
    // In UTF-8 "ü" is C3 BC and "ß" is C3 9F, followed by the added CRLF.
    EXPECT_EQ(BytesOf(path), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\n"));

    FileHelpers::WriteTextFile(path, QStringLiteral("second"), true);
    EXPECT_EQ(BytesOf(path), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\nsecond\r\n"));

    FileHelpers::WriteTextFile(path, QStringLiteral("short"), false);
    EXPECT_EQ(BytesOf(path), QByteArray("short\r\n"));

    // Even empty text writes the CRLF.
    FileHelpers::WriteTextFile(path, QString(), false);
    EXPECT_EQ(BytesOf(path), QByteArray("\r\n"));

    const QString appended = PathOf(QStringLiteral("new-by-append.txt"));
    // Appending to a missing file creates it.
    FileHelpers::WriteTextFile(appended, QStringLiteral("x"), true);
    EXPECT_EQ(BytesOf(appended), QByteArray("x\r\n"));
}

TEST_F(FileHelpersTest, WriteTextFileCreatesFilesPrivateToTheUser)
{
    // With umask 0 the mode on disk is exactly what the writer requests, so 0600 cannot come from
    // the process mask. The umask is restored before any assertion can end the test.
    const mode_t saved = ::umask(0);
    FileHelpers::WriteTextFile(PathOf(QStringLiteral("private.txt")), QStringLiteral("x"), false);
    FileHelpers::WriteTextFile(PathOf(QStringLiteral("private-append.txt")), QStringLiteral("x"), true);
    ::umask(saved);
    for (const char* name : {"private.txt", "private-append.txt"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(PathOf(QLatin1String(name))).constData(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(FileHelpersTest, WriteTextFileFailsSilently)
{
    QDir(Dir.path()).mkdir(QStringLiteral("folder"));
    FileHelpers::WriteTextFile(PathOf(QStringLiteral("no/such/folder.txt")), QStringLiteral("x"), false);
    // Appending to a folder does nothing and shows no message; the folder is checked to be still
    // there below.
    FileHelpers::WriteTextFile(PathOf(QStringLiteral("folder")), QStringLiteral("x"), true);
    FileHelpers::WriteTextFile(QString(), QStringLiteral("x"), false);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("no/such/folder.txt"))));
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("folder"))).isDir());
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(FileHelpersTest, LoadBinaryFileAddsOneZeroByteOrKeepsTheArray)
{
    Create(QStringLiteral("empty.bin"), QByteArray());
    Create(QStringLiteral("data.bin"), QByteArray("\x01\x00\xff", 3));
    QDir(Dir.path()).mkdir(QStringLiteral("folder"));

    struct Case {
        const char* Name;
        QByteArray Expected;
    };
    const QByteArray untouched("keep me");
    // On success one zero byte is appended after the content, even for an empty file. On a missing
    // file or a folder the array keeps its old contents instead of being cleared.
    const Case cases[] = {
        {"empty.bin", QByteArray(1, '\0')},
        {"data.bin", QByteArray("\x01\x00\xff\x00", 4)},
        {"missing.bin", untouched},
        {"folder", untouched},
    };
    for (const Case& c : cases) {
        QByteArray bytes = untouched;
        FileHelpers::LoadBinaryFile(PathOf(QLatin1String(c.Name)), bytes);
        EXPECT_EQ(bytes, c.Expected) << c.Name;
    }
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(FileHelpersTest, FileExistsAndKillFileTellFilesFromFolders)
{
    Create(QStringLiteral("f.txt"), "x");
    QDir(Dir.path()).mkdir(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(PathOf(QStringLiteral("f.txt")), PathOf(QStringLiteral("link.txt"))));

    EXPECT_TRUE(FileHelpers::FileExists(PathOf(QStringLiteral("f.txt"))));
    EXPECT_TRUE(FileHelpers::FileExists(PathOf(QStringLiteral("link.txt"))));
    EXPECT_FALSE(FileHelpers::FileExists(PathOf(QStringLiteral("folder"))));
    EXPECT_FALSE(FileHelpers::FileExists(PathOf(QStringLiteral("missing"))));
    // A path that continues below a regular file is not a file.
    EXPECT_FALSE(FileHelpers::FileExists(PathOf(QStringLiteral("f.txt/below"))));
    EXPECT_FALSE(FileHelpers::FileExists(QString()));

    EXPECT_TRUE(FileHelpers::KillFile(PathOf(QStringLiteral("f.txt"))));
    EXPECT_FALSE(QFileInfo::exists(PathOf(QStringLiteral("f.txt"))));
    // The second delete fails because the file is already gone; deleting a folder fails and leaves
    // it in place.
    EXPECT_FALSE(FileHelpers::KillFile(PathOf(QStringLiteral("f.txt"))));
    EXPECT_FALSE(FileHelpers::KillFile(PathOf(QStringLiteral("folder"))));
    EXPECT_TRUE(QFileInfo(PathOf(QStringLiteral("folder"))).isDir());
    EXPECT_FALSE(FileHelpers::KillFile(QString()));
}

// A FIFO, a device, a link or a file far too large in a read file's place: the reader says so and
// returns at once with nothing.
TEST_F(FileHelpersTest, LoadTextFileRefusesAnythingButAFileOfTextSize)
{
    const QString outside = PathOf(QStringLiteral("outside"));
    // HostileFiles::Make returns a non-empty reason when a kind cannot be created here, and that
    // kind is skipped.
    for (const HostileFiles::Kind kind : HostileFiles::AllKinds) {
        const char* what = HostileFiles::NameOf(kind);
        const QString path = PathOf(QStringLiteral("text.txt"));
        if (!HostileFiles::Make(kind, path, outside).isEmpty())
            continue;
        Shell.Messages.clear();
        EXPECT_EQ(FileHelpers::LoadTextFile(path), QString()) << what;
        // A folder and a link to nothing are no file, as before: no message.
        const bool noFile = kind == HostileFiles::Kind::Folder || kind == HostileFiles::Kind::DanglingLink;
        ASSERT_EQ(Shell.Messages.size(), noFile ? 0 : 1) << what;
        if (!noFile) {
            // After the path and CRLF, the message describes what the path turned out to be.
            EXPECT_TRUE(Shell.Messages.first().Text.startsWith(QStringLiteral("ERROR loading file: ") + path
                                                               + QStringLiteral("\r\nit is ")))
                << what << ": " << Shell.Messages.first().Text.toStdString();
        }
        // An empty result from Changed means neither the path nor the outside target was modified
        // by the read.
        EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString()) << what;
        HostileFiles::Remove(path);
    }
    // The limit is the caller's: the same file reads with a larger one.
    Create(QStringLiteral("two.txt"), QByteArray(2 * 1024 * 1024, 'x'));
    Shell.Messages.clear();
    // With the default limit a 2 MiB file is refused with one message. The call below passes a 4
    // MiB limit and reads it whole.
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("two.txt"))), QString());
    EXPECT_EQ(Shell.Messages.size(), 1);
    EXPECT_EQ(FileHelpers::LoadTextFile(PathOf(QStringLiteral("two.txt")), 4 * 1024 * 1024).size(), 2 * 1024 * 1024);
}

// Writing or deleting one of the program's files never goes through a link or into a FIFO or a
// device in its place; each refusal is one line in the activity log, and the thing stays as it was.
TEST_F(FileHelpersTest, WritesAndDeletesRefuseNonFilesAndReportIt)
{
    const QString outside = PathOf(QStringLiteral("outside"));
    struct Operation {
        const char* What;
        const char* Done;
        void (*Run)(const QString&);
    };
    // Run is a plain function pointer, so these lambdas must capture nothing.
    const Operation operations[] = {
        {"replace", "written", [](const QString& path) { FileHelpers::WriteTextFile(path, QStringLiteral("x"), false); }},
        {"append", "written", [](const QString& path) { FileHelpers::WriteTextFile(path, QStringLiteral("x"), true); }},
        {"delete", "deleted", [](const QString& path) { EXPECT_FALSE(FileHelpers::KillFile(path)); }},
    };
    for (const Operation& operation : operations) {
        for (const HostileFiles::Kind kind : HostileFiles::WriteKinds) {
            const std::string what = std::string(operation.What) + " over a " + HostileFiles::NameOf(kind);
            const QString path = PathOf(QStringLiteral("Welcome.dat"));
            if (!HostileFiles::Make(kind, path, outside).isEmpty())
                continue;
            // Declared inside the loop so Lines holds only the entries of this one operation.
            RecordingLog log;
            operation.Run(path);
            // Exactly one log line per refusal, naming the path and whether it was not written or
            // not deleted.
            ASSERT_EQ(log.Lines.size(), 1) << what;
            EXPECT_TRUE(log.Lines.first().startsWith(path + QStringLiteral(" not ") + QLatin1String(operation.Done)
                                                     + QStringLiteral(": it is ")))
                << what << ": " << log.Lines.first().toStdString();
            EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString()) << what;
            HostileFiles::Remove(path);
        }
    }
    // Refused writes and deletes go only to the activity log, never to a message box.
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST(FileHelpers, PathSplitting)
{
    struct Case {
        const char* Path;
        const char* FileName;
        const char* Folder;
    };
    // FileNameOfPath takes the text after the last "\" or "/". FolderOfPath keeps everything up to
    // and including the last "\", or gives "\" when there is none. Traced: "a/b\c" gives file "c"
    // and folder "a/b\", while "/home/user/" gives an empty file name and folder "\".
    const Case cases[] = {
        {"name.txt", "name.txt", "\\"},
        {"", "", "\\"},
        {"C:\\dir\\name.txt", "name.txt", "C:\\dir\\"},
        {"C:\\dir\\", "", "C:\\dir\\"},
        {"/home/user/name.txt", "name.txt", "\\"}, // "/" is no folder separator for FolderOfPath
        {"/home/user/", "", "\\"},
        {"a\\b/c", "c", "a\\"},
        {"a/b\\c", "c", "a/b\\"},
        {"\\\\server\\share", "share", "\\\\server\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileHelpers::FileNameOfPath(QLatin1String(c.Path)), QLatin1String(c.FileName)) << c.Path;
        EXPECT_EQ(FileHelpers::FolderOfPath(QLatin1String(c.Path)), QLatin1String(c.Folder)) << c.Path;
    }
}
