/*
 * Tests loading and saving of the settings file through RecordingHost, which stands in for the
 * window: it logs each layout and column call in order and keeps toolbar button, layout and
 * welcome check-box state. SetUp points the home environment variable at a fresh temporary folder,
 * so ConfigPath and WelcomePath resolve inside it, and the fixture's ScriptedShell keeps in
 * Messages what the code reports to the user. The cases pin the exact bytes and file mode written,
 * literal value parsing, header rejection, tolerance of any line end, collapsing of repeated keys,
 * the welcome text limit, and refusal of anything but a plain file at either path.
 */
#include "core/ConfigFile.h"
#include "support/HostileFiles.h"
#include "support/ScriptedShell.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Calls records names, with the layout appended, so tests compare order; button and welcome states
// live in a map and an optional, so a control the load never touched reads as absent or nullopt
// rather than false.
class RecordingHost final : public ConfigHost {
public:
    // Layout is what SaveConfig gets back as the current column layout and writes as the ColLayout
    // line.
    QString GetColPosFromList() override { return Layout; }
    void SetColPosFromList(const QString& layout) override { Calls << u"SetColPosFromList:"_qs + layout; }
    void SetDefaultCols(bool) override { Calls << u"SetDefaultCols"_qs; }
    void SetHeaderTextColors() override { Calls << u"SetHeaderTextColors"_qs; }
    void CreateStartTBsReBar(bool) override { Calls << u"CreateStartTBsReBar"_qs; }
    std::optional<bool> ToolbarButtonChecked(const QString& key) override
    {
        if (!Buttons.contains(key))
            return std::nullopt;
        return Buttons.value(key);
    }
    void SetToolbarButtonChecked(const QString& key, bool checked) override { Buttons[key] = checked; }
    void LockBrowserColumns() override { Calls << u"LockBrowserColumns"_qs; }
    std::optional<bool> WelcomeCheckBoxTicked() override { return WelcomeBox; }
    void SetWelcomeCheckBox(bool ticked) override { WelcomeBox = ticked; }

    QString Layout;
    QMap<QString, bool> Buttons;
    std::optional<bool> WelcomeBox;
    QStringList Calls;
};

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Each test's files land in its own temporary folder; TearDown unsets the variable again.
        qputenv("QUARVELIN_HOME", Dir.path().toUtf8());
    }
    void TearDown() override { qunsetenv("QUARVELIN_HOME"); }

    // Writes exactly the bytes given, bypassing SaveConfig, so tests can feed hand-built or
    // malformed files; the ASSERT returns from this helper alone, and the file closes when f
    // leaves scope.
    void WriteRaw(const QByteArray& bytes, const QString& name = u"Quarvelin.cfg"_qs)
    {
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array both for a missing file and for an empty one.
    QByteArray ReadRaw()
    {
        QFile f(ConfigFile::ConfigPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
    ScriptedShell Shell;
    RecordingHost Host;
    ConfigValues Values;
};

} // namespace

TEST_F(ConfigFileTest, SavedFileReadsBackTheSameSettings)
{
    Host.Layout = u"NBIP,1,80|NBMAC,2,120"_qs;
    Host.Buttons = {{u"GridInfoTips16TBtn"_qs, false}, {u"ColLock16TBtn"_qs, true}};
    Host.WelcomeBox = true;
    // FromParts yields an optional; dereferencing it here relies on the parts forming a valid
    // date.
    Values.LastUpdateCheck = *OleDate::FromParts(2026, 12, 13, 10, 59, 0);
    ASSERT_TRUE(ConfigFile::SaveConfig(Host, Values));

    // Every line ends in CRLF, booleans are written as True or False, the date in ISO form with
    // seconds, and the GridInfoTips16TBtn and ColLock16TBtn button states become the GridInfoTips
    // and ColumnLock lines.
    EXPECT_EQ(ReadRaw(), QByteArray("QuarvelinConfig\r\n"
                                    "ColLayout NBIP,1,80|NBMAC,2,120\r\n"
                                    "LastUpdateCheck 2026-12-13T10:59:00\r\n"
                                    "GridInfoTips False\r\n"
                                    "ColumnLock True\r\n"
                                    "WelcomeShow True\r\n"));
    // POSIX stat gives the mode; masking with 0777 keeps the permission bits, and 0600 means read
    // and write for the owner and nothing for group or others.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(ConfigFile::ConfigPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh host and values show that what is read back comes from the file, not from state left
    // in Host.
    RecordingHost fresh;
    ConfigValues read;
    ASSERT_EQ(ConfigFile::LoadConfig(fresh, read), ConfigFile::LoadResult::Applied);
    EXPECT_EQ(read.LastUpdateCheck, Values.LastUpdateCheck);
    EXPECT_FALSE(read.GridInfoTipsOn);
    EXPECT_EQ(fresh.Buttons.value(u"GridInfoTips16TBtn"_qs), false);
    EXPECT_EQ(fresh.Buttons.value(u"ColLock16TBtn"_qs), true);
    // The order is part of the check: the layout comes first and LockBrowserColumns is there
    // because of ColumnLock True.
    EXPECT_EQ(fresh.Calls, (QStringList{u"SetColPosFromList:NBIP,1,80|NBMAC,2,120"_qs, u"CreateStartTBsReBar"_qs,
                                        u"SetHeaderTextColors"_qs, u"LockBrowserColumns"_qs}));
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(ConfigFileTest, ValuesAreTakenLiterally)
{
    WriteRaw("QuarvelinConfig\r\nGridInfoTips true\r\nColumnLock False\r\nLastUpdateCheck 13/12/2026\r\n"
             "ColLayout a\r\nColLayout b\r\n");
    Values.LastUpdateCheck = OleDate(5.0);
    ASSERT_EQ(ConfigFile::LoadConfig(Host, Values), ConfigFile::LoadResult::Applied);
    EXPECT_FALSE(Values.GridInfoTipsOn);               // only "True" is on
    EXPECT_FALSE(Host.Calls.contains(u"LockBrowserColumns"_qs)); // False only unchecks
    EXPECT_EQ(Values.LastUpdateCheck, OleDate(5.0));   // an unreadable date keeps the value
    // Each key is applied once: the last of two layouts wins.
    EXPECT_FALSE(Host.Calls.contains(u"SetColPosFromList:a"_qs));
    EXPECT_TRUE(Host.Calls.contains(u"SetColPosFromList:b"_qs));
    // SetDefaultCols is expected wherever the file has no ColLayout line and in no test where it
    // has one, even when a later ColLayout line overrides an earlier one.
    EXPECT_FALSE(Host.Calls.contains(u"SetDefaultCols"_qs));
}

TEST_F(ConfigFileTest, RejectedAndEmptyFilesApplyNothing)
{
    struct Case {
        QByteArray Bytes;
        ConfigFile::LoadResult Result;
    };
    // The empty file counts as no file at all, while a trailing blank on the header, a lower-case
    // header or a blank line before it each reject the file and keep it.
    const Case cases[] = {
        {"", ConfigFile::LoadResult::NoFile},
        {"QuarvelinConfig \r\nWelcomeShow False\r\n", ConfigFile::LoadResult::Kept}, // blank after the header
        {"quarvelinconfig\r\nWelcomeShow False\r\n", ConfigFile::LoadResult::Kept},  // case counts
        {"\r\nQuarvelinConfig\r\nWelcomeShow False\r\n", ConfigFile::LoadResult::Kept},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ConfigValues values;
        // Shell is shared by all rows, so it is cleared first to count only this row's message.
        Shell.Messages.clear();
        WriteRaw(c.Bytes);
        EXPECT_EQ(ConfigFile::LoadConfig(host, values), c.Result) << c.Bytes.constData();
        if (c.Result == ConfigFile::LoadResult::Kept) {
            ASSERT_EQ(Shell.Messages.size(), 1) << c.Bytes.constData();
            // The message says that the file stays as it is.
            EXPECT_TRUE(Shell.Messages.first().Text.startsWith(u"Error reading config file.\r\n\r\n"_qs));
            EXPECT_TRUE(Shell.Messages.first().Text.contains(u"kept as it is"_qs));
            EXPECT_EQ(Shell.Messages.first().Icon, MessageIcon::Error);
        } else {
            EXPECT_TRUE(Shell.Messages.isEmpty());
        }
        // RecordingHost starts with no check-box state, so true here means LoadConfig still set
        // the box to its default even though it applied no line; SetWelcomeCheckBox is not logged
        // in Calls, which stays empty.
        EXPECT_TRUE(values.WelcomeShowFlag);
        EXPECT_EQ(host.WelcomeBox, true);
        EXPECT_TRUE(host.Calls.isEmpty());
    }
    // No file at all: nothing to keep either.
    QFile::remove(ConfigFile::ConfigPath());
    EXPECT_EQ(ConfigFile::LoadConfig(Host, Values), ConfigFile::LoadResult::NoFile);
}

// A file whose line ends were converted on the way (LF alone, CR alone, or a mix after an edit)
// means the same as the file the program wrote.
TEST_F(ConfigFileTest, AnyLineEndIsALineEnd)
{
    const QByteArray lines[] = {"QuarvelinConfig", "ColLayout NBIP,1,80", "GridInfoTips False", "ColumnLock True",
                                "WelcomeShow False", ""};
    const auto joined = [&](const char* end) {
        QByteArray out;
        for (const QByteArray& line : lines)
            out += line + (line.isEmpty() ? "" : end);
        return out;
    };
    // The CRLF file is loaded first as the reference that each other line-end variant must
    // reproduce call for call.
    WriteRaw(joined("\r\n"));
    RecordingHost reference;
    ConfigValues referenceValues;
    ASSERT_EQ(ConfigFile::LoadConfig(reference, referenceValues), ConfigFile::LoadResult::Applied);

    struct Case {
        const char* What;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"LF", joined("\n")},
        {"CR", joined("\r")},
        {"mixed", "QuarvelinConfig\nColLayout NBIP,1,80\r\nGridInfoTips False\rColumnLock True\r\nWelcomeShow False\n"},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ConfigValues values;
        WriteRaw(c.Bytes);
        EXPECT_EQ(ConfigFile::LoadConfig(host, values), ConfigFile::LoadResult::Applied) << c.What;
        EXPECT_EQ(host.Calls, reference.Calls) << c.What;
        EXPECT_EQ(host.Buttons, reference.Buttons) << c.What;
        // Unlike a rejected file, here WelcomeShow False is applied: the box is unticked and the
        // flag cleared.
        EXPECT_EQ(host.WelcomeBox, false) << c.What;
        EXPECT_FALSE(values.GridInfoTipsOn) << c.What;
        EXPECT_FALSE(values.WelcomeShowFlag) << c.What;
    }
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

// Start-up cost must not grow with the file: repeated lines are applied once per key, and the end
// state is what applying them one by one would leave.
TEST_F(ConfigFileTest, RepeatedLinesCostNoMoreThanOne)
{
    const QByteArray once = "QuarvelinConfig\r\nColLayout NBIP,1,80\r\nLastUpdateCheck 2026-12-13T10:59:00\r\n"
                            "GridInfoTips False\r\nColumnLock True\r\nWelcomeShow False\r\n";
    WriteRaw(once);
    RecordingHost single;
    ConfigValues singleValues;
    ASSERT_EQ(ConfigFile::LoadConfig(single, singleValues), ConfigFile::LoadResult::Applied);

    QByteArray repeated = "QuarvelinConfig\r\n";
    // once.mid from just past the first newline drops the header, so each of the 2,000 copies adds
    // the five setting lines.
    for (int i = 0; i < 2000; ++i)
        repeated += once.mid(once.indexOf('\n') + 1);
    WriteRaw(repeated);
    RecordingHost host;
    ConfigValues values;
    ASSERT_EQ(ConfigFile::LoadConfig(host, values), ConfigFile::LoadResult::Applied);
    // Equal call lists mean each key's effect reached the host once rather than 2,000 times; the
    // count pins the layout call at one.
    EXPECT_EQ(host.Calls, single.Calls);
    EXPECT_EQ(host.Calls.count(u"SetColPosFromList:NBIP,1,80"_qs), 1);
    EXPECT_EQ(host.Buttons, single.Buttons);
    EXPECT_EQ(values.LastUpdateCheck, singleValues.LastUpdateCheck);
    EXPECT_EQ(values.WelcomeShowFlag, singleValues.WelcomeShowFlag);

    // 2,000 layout lines alone: one layout applied, the last.
    QByteArray layouts = "QuarvelinConfig\r\n";
    for (int i = 0; i < 2000; ++i)
        layouts += "ColLayout L" + QByteArray::number(i) + "\r\n";
    WriteRaw(layouts);
    RecordingHost layoutHost;
    ASSERT_EQ(ConfigFile::LoadConfig(layoutHost, values), ConfigFile::LoadResult::Applied);
    // The 2,000 layouts reduce to the last, L1999, and CreateStartTBsReBar still comes once.
    EXPECT_EQ(layoutHost.Calls, (QStringList{u"SetColPosFromList:L1999"_qs, u"CreateStartTBsReBar"_qs}));
}

TEST_F(ConfigFileTest, TheLastLineOfAKeyWinsAsLineByLineWould)
{
    struct Case {
        const char* What;
        QByteArray Lines;
        QStringList Calls;
        // nullopt means no ColumnLock line set the button.
        std::optional<bool> LockButton;
        OleDate UpdateCheck;
        bool WelcomeFlag;
    };
    const OleDate first = *OleDate::FromParts(2026, 1, 2, 3, 4, 5);
    const Case cases[] = {
        // A lock stays once made; "False" afterwards only unchecks the button.
        {"lock then unlock", "ColumnLock True\r\nColumnLock False\r\n",
         {u"LockBrowserColumns"_qs, u"CreateStartTBsReBar"_qs}, false, OleDate(), true},
        {"unlock then lock", "ColumnLock False\r\nColumnLock True\r\n",
         {u"LockBrowserColumns"_qs, u"CreateStartTBsReBar"_qs}, true, OleDate(), true},
        // A date that does not convert keeps the last one that did.
        {"good date, bad date", "LastUpdateCheck 2026-01-02T03:04:05\r\nLastUpdateCheck 2/1/2026\r\n",
         {u"CreateStartTBsReBar"_qs}, std::nullopt, first, true},
        // The welcome toolbars come with the first line after which the welcome flag is on.
        {"welcome off, on, off", "WelcomeShow False\r\nWelcomeShow True\r\nWelcomeShow False\r\n",
         {u"CreateStartTBsReBar"_qs}, std::nullopt, OleDate(), false},
        {"welcome off only", "WelcomeShow False\r\nWelcomeShow False\r\n", {}, std::nullopt, OleDate(), false},
    };
    for (const Case& c : cases) {
        // Every row starts with the header and ColLayout x, so the expected calls are
        // SetColPosFromList:x followed by the row's own calls.
        WriteRaw("QuarvelinConfig\r\nColLayout x\r\n" + c.Lines);
        RecordingHost host;
        ConfigValues values;
        ASSERT_EQ(ConfigFile::LoadConfig(host, values), ConfigFile::LoadResult::Applied) << c.What;
        EXPECT_EQ(host.Calls, QStringList{u"SetColPosFromList:x"_qs} + c.Calls) << c.What;
        // Asking the host directly gives nullopt when the button was never set.
        EXPECT_EQ(host.ToolbarButtonChecked(u"ColLock16TBtn"_qs), c.LockButton) << c.What;
        EXPECT_EQ(values.LastUpdateCheck, c.UpdateCheck) << c.What;
        EXPECT_EQ(values.WelcomeShowFlag, c.WelcomeFlag) << c.What;
    }
}

// The welcome text comes from the update feed, which may send any amount: what is written is cut
// so that the next start reads it back without a word, whatever the characters.
TEST_F(ConfigFileTest, AWelcomeTextOfAnySizeReadsBackAtTheNextStart)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, four bytes
    struct Case {
        const char* What;
        QString Text;
        QString Kept;
    };
    // The limit counts UTF-16 units: 2 MB of ASCII and 600,000 two-byte characters both keep
    // WelcomeTextLimit characters, emoji at two units each keep half as many, and a surrogate pair
    // that would straddle the limit is dropped whole rather than split.
    const Case cases[] = {
        {"a few words", u"Welcome back"_qs, u"Welcome back"_qs},
        {"2 MB of letters", QString(2'000'000, u'x'), QString(ConfigFile::WelcomeTextLimit, u'x')},
        {"1.2 MB of two-byte characters", QString(600'000, QChar(0xE9)), QString(ConfigFile::WelcomeTextLimit, QChar(0xE9))},
        {"1.2 MB of four-byte characters", emoji.repeated(300'000), emoji.repeated(ConfigFile::WelcomeTextLimit / 2)},
        {"a pair across the limit", QString(ConfigFile::WelcomeTextLimit - 1, u'a') + emoji,
         QString(ConfigFile::WelcomeTextLimit - 1, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // SaveWelcomeText writes the welcome file; the settings file is then reduced to its header
        // so no other setting takes part in the load.
        ConfigFile::SaveWelcomeText(c.Text);
        WriteRaw("QuarvelinConfig\r\n");
        ConfigValues values;
        ASSERT_EQ(ConfigFile::LoadConfig(Host, values), ConfigFile::LoadResult::Applied);
        // If the cut text fails to load, the first message, or an empty one when there is none, is
        // printed with the failure.
        EXPECT_TRUE(Shell.Messages.isEmpty()) << Shell.Messages.value(0).Text.toStdString();
        // The file's line end is read with it, as for any welcome file.
        EXPECT_EQ(values.WelcomeText.size(), c.Kept.size() + 2);
        // EXPECT_TRUE reports only pass or fail, so a mismatch between megabyte strings prints no
        // text.
        EXPECT_TRUE(values.WelcomeText == c.Kept + u"\r\n"_qs);
        // Cleared so the next row's emptiness check sees only its own messages.
        Shell.Messages.clear();
    }
}

TEST_F(ConfigFileTest, WelcomeTextOverridesTheSwitch)
{
    // The header alone: one empty line, which still builds the welcome bars.
    WriteRaw("QuarvelinConfig\r\nWelcomeShow False\r\n");
    // This welcome file has no line end, so WelcomeText comes back as exactly these five
    // characters.
    WriteRaw("Hello", u"Welcome.dat"_qs);
    ASSERT_EQ(ConfigFile::LoadConfig(Host, Values), ConfigFile::LoadResult::Applied);
    // The welcome text turns the flag on although the file said False.
    EXPECT_TRUE(Values.WelcomeShowFlag);
    EXPECT_EQ(Host.WelcomeBox, false); // the check box keeps what the file said
    EXPECT_EQ(Values.WelcomeText, u"Hello");
    EXPECT_TRUE(Host.Calls.contains(u"SetDefaultCols"_qs));

    // Saving reads the cleared check box: the flag goes off and the welcome text is deleted.
    ASSERT_TRUE(ConfigFile::SaveConfig(Host, Values));
    EXPECT_FALSE(Values.WelcomeShowFlag);
    EXPECT_FALSE(QFile::exists(ConfigFile::WelcomePath()));
    EXPECT_TRUE(ReadRaw().endsWith("WelcomeShow False\r\n"));
}

TEST_F(ConfigFileTest, HeaderWithoutLineBreakAppliesNoLine)
{
    // With no line break after the header there is no setting line, yet the load succeeds and
    // default columns are set.
    WriteRaw("QuarvelinConfig");
    ASSERT_EQ(ConfigFile::LoadConfig(Host, Values), ConfigFile::LoadResult::Applied);
    EXPECT_EQ(Host.Calls, QStringList{u"SetDefaultCols"_qs});
}

TEST_F(ConfigFileTest, AnUnwritableFolderKeepsTheOldFile)
{
    WriteRaw("QuarvelinConfig\r\nColLayout old\r\n");
    // A folder that does not exist makes the save fail; the variable is restored before ReadRaw so
    // the original file can be compared byte for byte.
    qputenv("QUARVELIN_HOME", Dir.filePath(u"missing/folder"_qs).toUtf8());
    Host.WelcomeBox = true;
    EXPECT_FALSE(ConfigFile::SaveConfig(Host, Values));
    qputenv("QUARVELIN_HOME", Dir.path().toUtf8());
    EXPECT_EQ(ReadRaw(), QByteArray("QuarvelinConfig\r\nColLayout old\r\n"));
}

TEST_F(ConfigFileTest, AFolderInPlaceOfTheFileIsASaveThatFails)
{
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"Quarvelin.cfg"_qs));
    // Both failing-save tests tick the box, so the failure can't come from the host lacking a
    // welcome state.
    Host.WelcomeBox = true;
    QString reason;
    EXPECT_FALSE(ConfigFile::SaveConfig(Host, Values, &reason));
    // The reason names the path and what stands there, and the folder is left in place, not
    // replaced by a file.
    EXPECT_EQ(reason, ConfigFile::ConfigPath() + u": it is a folder"_qs);
    EXPECT_TRUE(QFileInfo(ConfigFile::ConfigPath()).isDir());
}

// Whatever stands where the settings file or the welcome text should be, start-up reads nothing
// through it, does not wait on it, says so, and leaves it as it was.
TEST_F(ConfigFileTest, ReadingRefusesAnythingButAFile)
{
    const QString outside = Dir.filePath(u"outside"_qs);
    // Make puts each kind of non-file at the path, with outside passed as well, and returns a
    // non-empty reason when that kind can't be made here, in which case the kind is skipped.
    for (const HostileFiles::Kind kind : HostileFiles::AllKinds) {
        const char* what = HostileFiles::NameOf(kind);
        const QString skip = HostileFiles::Make(kind, ConfigFile::ConfigPath(), outside);
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", what, qPrintable(skip));
            continue;
        }
        RecordingHost host;
        ConfigValues values;
        Shell.Messages.clear();
        const ConfigFile::LoadResult result = ConfigFile::LoadConfig(host, values);
        // A folder or a link to nothing is no file: nothing to keep, and writing one fails later.
        const bool noFile = kind == HostileFiles::Kind::Folder || kind == HostileFiles::Kind::DanglingLink;
        EXPECT_EQ(result, noFile ? ConfigFile::LoadResult::NoFile : ConfigFile::LoadResult::Kept) << what;
        if (!noFile) {
            ASSERT_EQ(Shell.Messages.size(), 1) << what;
            const QString& text = Shell.Messages.first().Text;
            // The message names the path, then starts a new line with "it is" followed by what was
            // found there.
            EXPECT_TRUE(text.startsWith(u"ERROR loading file: "_qs + ConfigFile::ConfigPath() + u"\r\nit is "_qs))
                << what << ": " << text.toStdString();
            EXPECT_TRUE(text.contains(u"kept as it is"_qs)) << what;
        }
        EXPECT_TRUE(host.Calls.isEmpty()) << what << ": " << host.Calls.join(u' ').toStdString();
        // An empty result from Changed means the load altered neither the thing at the path nor
        // outside.
        EXPECT_EQ(HostileFiles::Changed(kind, ConfigFile::ConfigPath(), outside), QString()) << what;
        HostileFiles::Remove(ConfigFile::ConfigPath());
    }

    // Second pass: a valid settings file with WelcomeShow False while the welcome path holds each
    // kind in turn; the settings still apply, no welcome text is read, and the flag stays off.
    WriteRaw("QuarvelinConfig\r\nWelcomeShow False\r\n");
    for (const HostileFiles::Kind kind : HostileFiles::AllKinds) {
        const char* what = HostileFiles::NameOf(kind);
        const QString skip = HostileFiles::Make(kind, ConfigFile::WelcomePath(), outside);
        if (!skip.isEmpty())
            continue;
        RecordingHost host;
        ConfigValues values;
        Shell.Messages.clear();
        EXPECT_EQ(ConfigFile::LoadConfig(host, values), ConfigFile::LoadResult::Applied) << what;
        EXPECT_EQ(values.WelcomeText, QString()) << what;
        EXPECT_FALSE(values.WelcomeShowFlag) << what;
        const bool noFile = kind == HostileFiles::Kind::Folder || kind == HostileFiles::Kind::DanglingLink;
        // A folder or dangling link at the welcome path counts as no welcome file and raises no
        // message; each other kind raises one error.
        ASSERT_EQ(Shell.Messages.size(), noFile ? 0 : 1) << what;
        if (!noFile) {
            EXPECT_TRUE(Shell.Messages.first().Text.startsWith(u"ERROR loading file: "_qs + ConfigFile::WelcomePath()))
                << what;
        }
        EXPECT_EQ(HostileFiles::Changed(kind, ConfigFile::WelcomePath(), outside), QString()) << what;
        HostileFiles::Remove(ConfigFile::WelcomePath());
    }
}

// Saving never writes through a link or into a device or FIFO in the settings file's place: the
// save fails, says why, and leaves the thing there as it was.
TEST_F(ConfigFileTest, SavingRefusesAnythingButAFile)
{
    const QString outside = Dir.filePath(u"outside"_qs);
    Host.WelcomeBox = true;
    for (const HostileFiles::Kind kind : HostileFiles::WriteKinds) {
        const char* what = HostileFiles::NameOf(kind);
        const QString skip = HostileFiles::Make(kind, ConfigFile::ConfigPath(), outside);
        if (!skip.isEmpty()) {
            std::printf("skipping %s: %s\n", what, qPrintable(skip));
            continue;
        }
        QString reason;
        EXPECT_FALSE(ConfigFile::SaveConfig(Host, Values, &reason)) << what;
        EXPECT_TRUE(reason.startsWith(ConfigFile::ConfigPath() + u": it is "_qs)) << what << ": " << reason.toStdString();
        EXPECT_EQ(HostileFiles::Changed(kind, ConfigFile::ConfigPath(), outside), QString()) << what;
        // Listing every entry, hidden and system ones too, must give just the thing at the
        // settings path and outside.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name),
                  (QStringList{u"Quarvelin.cfg"_qs, u"outside"_qs}))
            << what << ": no half-written file is left beside it";
        // Removed so the next kind starts from an empty path.
        HostileFiles::Remove(ConfigFile::ConfigPath());
    }
}
