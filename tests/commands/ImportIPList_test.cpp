// Importing an address list: which lines become scan sources.

#include "commands/ImportIPList.h"

#include "support/ScriptedShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// The cases expect only whole lines that are dotted quads in the private blocks, in file order. CR
// LF, LF and CR each end a line, and blanks at a line's ends are dropped. Anything else rejects
// the line: inner blanks, a comment, leading zeros, hex, or fewer than four parts.
TEST(ImportIPList, TakesPrivateDottedQuadsOneLinePerAddress)
{
    struct Case {
        const char* What;
        QString Text;
        QStringList Accepted;
    };
    const Case cases[] = {
        {"two networks from three lines", u"192.168.1.10\r\n192.168.1.20\r\n10.0.0.5"_qs,
         {u"192.168.1.10"_qs, u"192.168.1.20"_qs, u"10.0.0.5"_qs}},
        {"the ends of the private blocks", u"172.31.255.255\r\n172.16.0.0\r\n192.168.255.254"_qs,
         {u"172.31.255.255"_qs, u"172.16.0.0"_qs, u"192.168.255.254"_qs}},
        {"public, empty, broadcast and short lines", u"8.8.8.8\r\n\r\n255.255.255.255\r\n1.2.3\r\n172.32.0.1"_qs, {}},
        {"LF alone ends a line", u"192.168.1.10\n192.168.1.20\n"_qs, {u"192.168.1.10"_qs, u"192.168.1.20"_qs}},
        {"CR alone ends a line", u"192.168.1.10\r192.168.1.20\r"_qs, {u"192.168.1.10"_qs, u"192.168.1.20"_qs}},
        {"all three in one file", u"10.0.0.1\r\n10.0.0.2\n10.0.0.3\r10.0.0.4"_qs,
         {u"10.0.0.1"_qs, u"10.0.0.2"_qs, u"10.0.0.3"_qs, u"10.0.0.4"_qs}},
        {"LF CR is two line ends", u"10.0.0.1\n\r10.0.0.2"_qs, {u"10.0.0.1"_qs, u"10.0.0.2"_qs}},
        {"a trailing CR LF adds an empty last line", u"10.1.2.3\r\n"_qs, {u"10.1.2.3"_qs}},
        {"blanks around a line go", u" 10.1.2.3\r\n10.1.2.4 \r\n\t10.1.2.5\t \r\n10.1.2.6"_qs,
         {u"10.1.2.3"_qs, u"10.1.2.4"_qs, u"10.1.2.5"_qs, u"10.1.2.6"_qs}},
        {"blanks inside a line stay", u"10.1.2 .3\r\n10. 1.2.4\r\n10.1.2.5\f"_qs, {}},
        {"short and octal forms name other networks", u"192.168.1\r\n010.1.2.3\r\n0xa.1.2.3"_qs, {}},
        {"loopback and link-local are not private", u"127.0.0.1\r\n169.254.1.1"_qs, {}},
        {"no comments or headers", u"# list\r\nAddress\r\n192.168.7.1 # office"_qs, {}},
        {"empty file", QString(), {}},
    };
    // The last case shows that an empty QString yields an empty list, not one empty line.
    for (const Case& c : cases)
        EXPECT_EQ(ImportIPList::ImportableAddresses(c.Text), c.Accepted) << c.What;
}

// Lines that name no private address are counted; empty lines (a last line end, blank lines
// between blocks) are not lines of the list.
TEST(ImportIPList, CountsTheLinesThatAreNotPrivateAddresses)
{
    struct Case {
        const char* What;
        QString Text;
        int Addresses;
        int NotPrivate;
    };
    const Case cases[] = {
        {"a clean list", u"10.0.0.1\n10.0.0.2\n"_qs, 2, 0},
        {"public, short and commented lines", u"8.8.8.8\r\n10.1\r\n# list\r\n10.0.0.1\r\n"_qs, 1, 3},
        {"blank lines between blocks", u"10.0.0.1\n\n\n10.0.1.1\n\n"_qs, 2, 0},
        {"a header", u"Address\n192.168.0.1\n"_qs, 1, 1},
        {"blank lines and a trailing blank", u"10.0.0.1 \n \t\n10.0.0.2\t\n"_qs, 2, 0},
    };
    for (const Case& c : cases) {
        // ReadList returns the accepted addresses and the count of rejected non-empty lines
        // together.
        const ImportIPList::ListLines list = ImportIPList::ReadList(c.Text);
        EXPECT_EQ(list.Addresses.size(), c.Addresses) << c.What;
        EXPECT_EQ(list.NotPrivate, c.NotPrivate) << c.What;
    }
}

// Writes real files into a temporary folder that goes with the fixture, and records each import's
// callback calls in Added and Known.
class ImportIPListFile : public ::testing::Test {
protected:
    // The name is always the same, so a second Write in one test replaces the first list.
    QString Write(const QByteArray& bytes)
    {
        const QString path = Dir.filePath(u"list.txt"_qs);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    // Records what the import hands over; a network is new the first time.
    ImportIPList::Outcome Import(const QString& path)
    {
        // The callback gets each address with its status and answers whether its network is new.
        // Added records every call, and Known every network seen so far.
        return ImportIPList::Import(path, [this](const QString& address, const QString& status) {
            Added << address + u' ' + status;
            const QString network = address.left(address.lastIndexOf(u'.') + 1);
            if (Known.contains(network))
                return false;
            Known << network;
            return true;
        });
    }

    QTemporaryDir Dir;
    ScriptedShell Shell;
    QStringList Added;
    QStringList Known;
};

TEST_F(ImportIPListFile, HandsOneAddressOfEachNetworkToTheScanSourcesAsImported)
{
    Known << u"10.0.0."_qs; // already a scan source
    const ImportIPList::Outcome outcome =
        Import(Write("192.168.1.10\n8.8.8.8\n10.0.0.5\n192.168.1.20\n172.16.4.1\nnot an address\n"));
    EXPECT_TRUE(outcome.Read);
    EXPECT_EQ(Added, (QStringList{u"192.168.1.10 Imported"_qs, u"10.0.0.5 Imported"_qs, u"172.16.4.1 Imported"_qs}));
    EXPECT_EQ(outcome.Added, 2);
    EXPECT_EQ(outcome.Known, 1);
    EXPECT_EQ(outcome.NotPrivate, 2);
    EXPECT_EQ(ImportIPList::SummaryText(outcome),
              u"2 networks were added to the scan sources; 1 network of the list already was one.\r\n"
              "2 lines were not private addresses."_qs);
    // A successful import shows no message itself; the summary text is left to the caller.
    EXPECT_TRUE(Shell.Messages.isEmpty());

    // A path that does not exist returns Read false, with nothing added.
    const ImportIPList::Outcome missing = Import(Dir.filePath(u"missing.txt"_qs));
    EXPECT_FALSE(missing.Read);
    EXPECT_EQ(missing.Added, 0);
}

// Any file the user picks ends with the summary unless it cannot be read: an empty one too, and
// one chosen through a link, which is followed for this read; what the link leads to must still be
// a regular file. What cannot be read is said, and the import then ends without a summary.
TEST_F(ImportIPListFile, ReadsEveryFileTheUserCouldPick)
{
    // The list's one line carries a trailing blank, which is trimmed, so the link case adds one
    // network.
    const QString list = Write("10.4.4.4 \r\n");
    // Shared by the self-loop and the two-link cycle, which are expected to be reported alike.
    const char* const loop = "it is a symbolic link that cannot be followed (a loop, or too many links in a row)";
    struct Case {
        const char* What;
        QString Path;
        std::function<void(const QString& path)> Arrange;
        bool Read;
        int Added;
        const char* Message; // what the reader reports, "" for nothing
    };
    const Case cases[] = {
        {"an empty file", Dir.filePath(u"empty.txt"_qs),
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         true, 0, ""},
        {"a link to a list", Dir.filePath(u"link.txt"_qs),
         [&list](const QString& path) { ASSERT_TRUE(QFile::link(list, path)); }, true, 1, ""},
        {"a link to a FIFO", Dir.filePath(u"fifo-link.txt"_qs),
         [this](const QString& path) {
             const QString fifo = Dir.filePath(u"fifo"_qs);
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(fifo, path));
         },
         false, 0, "it is not a regular file"},
        {"a folder", Dir.filePath(u"folder.txt"_qs),
         [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, false, 0, "it is a folder"},
        {"a link to nothing", Dir.filePath(u"dangling.txt"_qs),
         [this](const QString& path) { ASSERT_TRUE(QFile::link(Dir.filePath(u"absent.txt"_qs), path)); }, false, 0,
         "it is a symbolic link, and what it leads to does not exist"},
        {"a link to itself", Dir.filePath(u"loop.txt"_qs),
         [](const QString& path) { ASSERT_TRUE(QFile::link(path, path)); }, false, 0, loop},
        {"two links to each other", Dir.filePath(u"ping.txt"_qs),
         [this](const QString& path) {
             const QString other = Dir.filePath(u"pong.txt"_qs);
             ASSERT_TRUE(QFile::link(other, path));
             ASSERT_TRUE(QFile::link(path, other));
         },
         false, 0, loop},
        {"a file removed since it was chosen", Dir.filePath(u"gone.txt"_qs), [](const QString&) {}, false, 0,
         "it does not exist"},
    };
    // The cases share one folder; Messages and Known are cleared each time, so every case counts
    // from no known networks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Arrange builds the path's object first; the removed-file case builds nothing, so its
        // path never exists.
        c.Arrange(c.Path);
        Shell.Messages.clear();
        Known.clear();
        const ImportIPList::Outcome outcome = Import(c.Path);
        EXPECT_EQ(outcome.Read, c.Read);
        EXPECT_EQ(outcome.Added, c.Added);
        // No case has a rejected line: the empty file has no lines, and the list's only line is
        // accepted.
        EXPECT_EQ(outcome.NotPrivate, 0);
        if (*c.Message) {
            ASSERT_EQ(Shell.Messages.size(), 1);
            // The error names the path as given, not a link's target, and puts the reason on the
            // next line after a CR LF.
            EXPECT_EQ(Shell.Messages[0].Text, u"ERROR loading file: "_qs + c.Path + u"\r\n"_qs + QLatin1String(c.Message));
        } else {
            EXPECT_TRUE(Shell.Messages.isEmpty()) << Shell.Messages.value(0).Text.toStdString();
        }
    }
    // A null callback is passed; the empty file hands over no address, so it is never called. With
    // no known networks the summary leaves out the "already was one" clause.
    EXPECT_EQ(ImportIPList::SummaryText(ImportIPList::Import(Dir.filePath(u"empty.txt"_qs), nullptr)),
              u"0 networks were added to the scan sources.\r\n0 lines were not private addresses."_qs);
}

// A list of 160,000 lines (2 MB) is read whole; the reader's limit for the program's own small
// files would refuse it.
TEST_F(ImportIPListFile, ReadsALongList)
{
    QByteArray bytes;
    int lines = 0;
    // 625 values of b times 256 values of d give 160,000 lines. b/250 and b%250 form the second
    // and third parts, so each b is its own network; for example, b = 251 gives "10.1.1.".
    for (int b = 0; b < 625; ++b) {
        for (int d = 1; d <= 256; ++d, ++lines)
            bytes += "10." + QByteArray::number(b / 250) + '.' + QByteArray::number(b % 250) + '.'
                + QByteArray::number(d) + "\r\n";
    }
    ASSERT_EQ(lines, 160'000);
    ASSERT_GT(bytes.size(), 2'000'000);
    const ImportIPList::Outcome outcome = Import(Write(bytes));
    EXPECT_TRUE(Shell.Messages.isEmpty()) << Shell.Messages.value(0).Text.toStdString();
    EXPECT_EQ(outcome.Added, 625);
    // Only one address per network is handed over, and each is new to the empty Known, so Added
    // equals the 625 networks.
    EXPECT_EQ(outcome.NotPrivate, 625); // the .256 of each network is no address
}

// A file that is no list at all (a picture, a program) adds nothing and ends like any other import.
TEST_F(ImportIPListFile, ABinaryFileImportsNothing)
{
    // A fixed seed makes the 256 KiB of bytes the same on every run; each byte is the top eight
    // bits of the updated state.
    QByteArray bytes(256 * 1024, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    const ImportIPList::Outcome outcome = Import(Write(bytes));
    EXPECT_TRUE(outcome.Read);
    EXPECT_TRUE(Added.isEmpty());
    EXPECT_EQ(outcome.Added, 0);
    // Some stretch between line ends is non-empty and rejected, so NotPrivate is above zero while
    // nothing is added.
    EXPECT_GT(outcome.NotPrivate, 0);
    EXPECT_TRUE(Shell.Messages.isEmpty());
    EXPECT_TRUE(ImportIPList::SummaryText(outcome).startsWith(u"0 networks were added"_qs));
}

} // namespace
