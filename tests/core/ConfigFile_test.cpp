#include "core/ConfigFile.h"
#include "support/ScriptedShell.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class RecordingHost final : public ConfigHost {
public:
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
        qputenv("QUARVELIN_HOME", Dir.path().toUtf8());
    }
    void TearDown() override { qunsetenv("QUARVELIN_HOME"); }

    void WriteRaw(const QByteArray& bytes, const QString& name = u"Quarvelin.cfg"_qs)
    {
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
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
    Values.LastUpdateCheck = *OleDate::FromParts(2026, 12, 13, 10, 59, 0);
    ASSERT_TRUE(ConfigFile::SaveConfig(Host, Values));

    EXPECT_EQ(ReadRaw(), QByteArray("QuarvelinConfig\r\n"
                                    "ColLayout NBIP,1,80|NBMAC,2,120\r\n"
                                    "LastUpdateCheck 2026-12-13T10:59:00\r\n"
                                    "GridInfoTips False\r\n"
                                    "ColumnLock True\r\n"
                                    "WelcomeShow True\r\n"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(ConfigFile::ConfigPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RecordingHost fresh;
    ConfigValues read;
    ASSERT_TRUE(ConfigFile::LoadConfig(fresh, read));
    EXPECT_EQ(read.LastUpdateCheck, Values.LastUpdateCheck);
    EXPECT_FALSE(read.GridInfoTipsOn);
    EXPECT_EQ(fresh.Buttons.value(u"GridInfoTips16TBtn"_qs), false);
    EXPECT_EQ(fresh.Buttons.value(u"ColLock16TBtn"_qs), true);
    EXPECT_EQ(fresh.Calls, (QStringList{u"SetColPosFromList:NBIP,1,80|NBMAC,2,120"_qs, u"CreateStartTBsReBar"_qs,
                                        u"SetHeaderTextColors"_qs, u"LockBrowserColumns"_qs}));
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(ConfigFileTest, ValuesAreTakenLiterally)
{
    WriteRaw("QuarvelinConfig\r\nGridInfoTips true\r\nColumnLock False\r\nLastUpdateCheck 13/12/2026\r\n"
             "ColLayout a\r\nColLayout b\r\n");
    Values.LastUpdateCheck = OleDate(5.0);
    ASSERT_TRUE(ConfigFile::LoadConfig(Host, Values));
    EXPECT_FALSE(Values.GridInfoTipsOn);               // only "True" is on
    EXPECT_FALSE(Host.Calls.contains(u"LockBrowserColumns"_qs)); // False only unchecks
    EXPECT_EQ(Values.LastUpdateCheck, OleDate(5.0));   // an unreadable date keeps the value
    EXPECT_TRUE(Host.Calls.contains(u"SetColPosFromList:a"_qs));
    EXPECT_TRUE(Host.Calls.contains(u"SetColPosFromList:b"_qs));
    EXPECT_FALSE(Host.Calls.contains(u"SetDefaultCols"_qs));
}

TEST_F(ConfigFileTest, RejectedAndEmptyFilesApplyNothing)
{
    struct Case {
        QByteArray Bytes;
        bool Message;
    };
    const Case cases[] = {
        {"", false},
        {"QuarvelinConfig \r\nWelcomeShow False\r\n", true},    // blank after the header
        {"QuarvelinConfig\nWelcomeShow False\nColLayout x\n", true}, // LF alone: one line
    };
    for (const Case& c : cases) {
        RecordingHost host;
        ConfigValues values;
        Shell.Messages.clear();
        WriteRaw(c.Bytes);
        EXPECT_FALSE(ConfigFile::LoadConfig(host, values));
        EXPECT_EQ(Shell.Messages.size(), c.Message ? 1 : 0);
        if (c.Message) {
            EXPECT_EQ(Shell.Messages.first().Text, u"Error reading config file.");
        }
        EXPECT_TRUE(values.WelcomeShowFlag);
        EXPECT_EQ(host.WelcomeBox, true);
        EXPECT_TRUE(host.Calls.isEmpty());
    }
}

TEST_F(ConfigFileTest, WelcomeTextOverridesTheSwitch)
{
    // The header alone: one empty line, which still builds the welcome bars.
    WriteRaw("QuarvelinConfig\r\nWelcomeShow False\r\n");
    WriteRaw("Hello", u"Welcome.dat"_qs);
    ASSERT_TRUE(ConfigFile::LoadConfig(Host, Values));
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
    WriteRaw("QuarvelinConfig");
    ASSERT_TRUE(ConfigFile::LoadConfig(Host, Values));
    EXPECT_EQ(Host.Calls, QStringList{u"SetDefaultCols"_qs});
}

TEST_F(ConfigFileTest, AnUnwritableFolderKeepsTheOldFile)
{
    WriteRaw("QuarvelinConfig\r\nColLayout old\r\n");
    qputenv("QUARVELIN_HOME", Dir.filePath(u"missing/folder"_qs).toUtf8());
    Host.WelcomeBox = true;
    EXPECT_FALSE(ConfigFile::SaveConfig(Host, Values));
    qputenv("QUARVELIN_HOME", Dir.path().toUtf8());
    EXPECT_EQ(ReadRaw(), QByteArray("QuarvelinConfig\r\nColLayout old\r\n"));
}
