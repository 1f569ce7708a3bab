/*
 * Tests ProgramUpdates, the program's check for new versions, against a scripted network and a
 * fixed clock, with no real server. Each test builds a fresh ProgramUpdates through Make(), queues
 * the feed replies on the scripted fetcher, starts a check and runs the event loop until the check
 * stops running. It then reads what the user saw through the scripted shell, what the feed left in
 * the shared ConfigValues, and the links and shutdowns the callbacks recorded. QUARVELIN_HOME
 * points at a temporary folder for each test, so the welcome file the check writes lands there.
 */
#include "app/ProgramUpdates.h"

#include "commands/UpdateQuestion.h"
#include "core/ConfigFile.h"
#include "core/SafeFile.h"
#include "update/ProgramVersion.h"
#include "update/UpdateCheck.h"
#include "support/EventLoopWait.h"
#include "support/FakeUpdateServices.h"
#include "support/FeedFixture.h"
#include "support/ScriptedShell.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QString NothingNew = QStringLiteral("No new update found.");

// A feed whose INIT entry offers `version` and whose welcome text is "Hello from the feed"; tests
// pass it through FeedFixture::Encode before it is queued.
QString FeedOffering(const ProgramVersion& version)
{
    return QStringLiteral("<INIT>%1|20260101</INIT><LINKS>https://www.quarvelin.invalid/q.deb</LINKS>"
                          "<NOTES>Notes</NOTES><WELCOMESHORTTXT>Hello from the feed</WELCOMESHORTTXT>")
        .arg(version.ToText());
}

class ProgramUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        qputenv("QUARVELIN_HOME", Home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("QUARVELIN_HOME"); }

    // Each call hands the new object a new scripted fetcher, and Fetcher is repointed at it. Queue
    // replies through Fetcher only after Make().
    std::unique_ptr<ProgramUpdates> Make()
    {
        ProgramUpdates::Network network;
        auto fetcher = std::make_unique<ScriptedFetcher>();
        // Taken before ownership moves into `network`; it stays valid only while the returned
        // object lives.
        Fetcher = fetcher.get();
        network.Fetcher = std::move(fetcher);
        network.Resolver = std::make_unique<ScriptedResolver>();
        auto updates = std::make_unique<ProgramUpdates>(
            ProgramUpdates::Links{Settings, &Window, [this](const QUrl& url) { News << url; }, [this] { ++Shutdowns; },
                                  [this] { return Now; }},
            std::move(network));
        updates->Check().Exchange().SetTiming({0, 0});
        return updates;
    }
    QStringList Messages() const
    {
        QStringList texts;
        for (const auto& m : Shell.Messages)
            texts << m.Text;
        return texts;
    }

    QTemporaryDir Home;
    ScriptedShell Shell;
    ConfigValues Settings;
    QWidget Window;
    ScriptedFetcher* Fetcher = nullptr;
    QList<QUrl> News;
    int Shutdowns = 0;
    OleDate Now = *OleDate::FromParts(2026, 12, 15, 10, 30);
};

TEST_F(ProgramUpdatesTest, StartUpChecksOnlyWhenTheLastCheckIsADayAway)
{
    struct Case {
        const char* What;
        std::optional<OleDate> LastCheck; // nullopt: never checked
        bool Checks;
    };
    const Case cases[] = {
        {"never checked", std::nullopt, true},
        {"25 hours ago", Now.AddSeconds(-25 * 3600.0), true},
        {"a day ago by whole hours (23 h 31 min)", *OleDate::FromParts(2026, 12, 14, 10, 59), true},
        {"23 hours ago", Now.AddSeconds(-23 * 3600.0), false},
        {"an hour ago", Now.AddSeconds(-3600.0), false},
        {"two days ahead (clock set back)", Now.AddSeconds(48 * 3600.0), true},
        {"an hour ahead", Now.AddSeconds(3600.0), false},
    };
    for (const Case& c : cases) {
        // "Never checked" is stored as OleDate::Zero().
        Settings.LastUpdateCheck = c.LastCheck.value_or(OleDate::Zero());
        auto updates = Make();
        EXPECT_EQ(updates->CheckAtStartup(), c.Checks) << c.What;
        EXPECT_EQ(updates->Check().IsRunning(), c.Checks) << c.What;
        // A check at start-up that finds nothing says nothing.
        RunEventsUntil([&] { return !updates->Check().IsRunning(); });
        EXPECT_FALSE(Messages().contains(NothingNew)) << c.What;
        // Shell and Settings belong to the fixture and outlive each case, so each case clears what
        // the one before it left.
        Shell.Messages.clear();
    }
}

TEST_F(ProgramUpdatesTest, TheCheckOnDemandSaysOnceWhenNothingIsNew)
{
    const ProgramVersion installed = ProgramVersion::Installed();
    ProgramVersion newer = installed;
    ++newer.Major;
    struct Case {
        const char* What;
        QString Feed;
        QStringList Told;
        bool DialogOpens;
    };
    const Case cases[] = {
        {"the installed version offered", FeedOffering(installed), {NothingNew}, false},
        {"a newer version offered", FeedOffering(newer), {}, true},
    };
    for (const Case& c : cases) {
        auto updates = Make();
        // One reply is queued and it answers the single request the check sends.
        Fetcher->Replies.push_back(ScriptedFetcher::Answer(FeedFixture::Encode(c.Feed)));
        UpdateQuestion::CheckOnDemand(*updates, Now, false);
        ASSERT_TRUE(RunEventsUntil([&] { return !updates->Check().IsRunning(); })) << c.What;
        EXPECT_EQ(Messages(), c.Told) << c.What;
        EXPECT_EQ(updates->OpenDialog() != nullptr, c.DialogOpens) << c.What;
        // The valid feed is the new time of the last check and the new welcome text.
        EXPECT_EQ(updates->LastUpdateCheck(), Now) << c.What;
        EXPECT_EQ(Settings.WelcomeText, u"Hello from the feed") << c.What;
        EXPECT_TRUE(QFile::exists(ConfigFile::WelcomePath())) << c.What;
        EXPECT_EQ(Shutdowns, 0);
        Shell.Messages.clear();
        // The check stored a new time and welcome text in Settings; resetting them keeps the next
        // case's expectations independent.
        Settings = ConfigValues();
    }
}

// A small feed can carry a large welcome text (it is compressed): the file written from it must
// still be one the next start reads.
TEST_F(ProgramUpdatesTest, AFeedsWelcomeTextNeverMakesAFileTheNextStartRefuses)
{
    // Three times the welcome text's bound, and still within what a feed may decode to.
    const QString text = QStringLiteral("Welcome! ").repeated(22'000); // about 200 KB
    auto updates = Make();
    Fetcher->Replies.push_back(ScriptedFetcher::Answer(FeedFixture::Encode(
        QStringLiteral("<INIT>%1|20260101</INIT><WELCOMESHORTTXT>%2</WELCOMESHORTTXT>")
            .arg(ProgramVersion::Installed().ToText(), text))));
    UpdateQuestion::CheckOnDemand(*updates, Now, false);
    ASSERT_TRUE(RunEventsUntil([&] { return !updates->Check().IsRunning(); }));
    ASSERT_TRUE(QFile::exists(ConfigFile::WelcomePath()));
    // SafeFile::Read with the text-file bound is how the next start would read the file. The
    // welcome text held in Settings must be a prefix of the feed's text and within
    // WelcomeTextLimit.
    const SafeFile::Result read = SafeFile::Read(ConfigFile::WelcomePath(), SafeFile::TextFileLimit);
    EXPECT_TRUE(read.Ok()) << read.Reason.toStdString();
    EXPECT_TRUE(text.startsWith(Settings.WelcomeText));
    EXPECT_LE(Settings.WelcomeText.size(), ConfigFile::WelcomeTextLimit);
}

TEST_F(ProgramUpdatesTest, ASecondCheckWaitsForTheFirstAndTheNewsGoesToTheNewsPane)
{
    auto updates = Make();
    Fetcher->Replies.push_back(ScriptedFetcher::Answer(FeedFixture::Encode(
        QStringLiteral("<BETANEWSLINK>https://www.quarvelin.invalid/news</BETANEWSLINK>"))));
    // The first check is started directly, so the click that follows arrives while it is still
    // running.
    EXPECT_TRUE(updates->CheckWebUpdate(QStringLiteral("News")));
    // A click while it runs starts nothing and says why, not "No new update found.".
    UpdateQuestion::CheckOnDemand(*updates, Now, false);
    // Still the first check's request: the click sent nothing and left a single message.
    EXPECT_EQ(Fetcher->Requests.size(), 1);
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_FALSE(Messages().contains(NothingNew));
    ASSERT_TRUE(RunEventsUntil([&] { return !updates->Check().IsRunning(); }));
    ASSERT_FALSE(News.isEmpty());
    EXPECT_EQ(News.first(), QUrl(u"https://www.quarvelin.invalid/news"_qs));
    // News is no check for a new version: its time stays.
    EXPECT_EQ(updates->LastUpdateCheck(), OleDate::Zero());
}

} // namespace
