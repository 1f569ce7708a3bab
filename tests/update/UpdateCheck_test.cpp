#include "support/FakeUpdateServices.h"
#include "support/FeedFixture.h"

#include "support/CoreWait.h"
#include "support/PollUntil.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedShell.h"
#include "support/StallWatch.h"

#include "update/UpdateCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString Link = QStringLiteral("https://dl.quarvelin.invalid/files/quarvelin_2.1.36_amd64.deb");

QByteArray Feed(const QString& version, const QString& link = Link)
{
    return FeedFixture::Encode(FeedFixture::FeedText(version, link), "-data-trailer");
}

// A gigabyte of zeros in gzip, about a megabyte, as update_server.py writes it.
QByteArray GzippedZeros()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zeros.gz"));
    EXPECT_EQ(QProcess::execute(QStringLiteral(QUARVELIN_PYTHON), {QStringLiteral(QUARVELIN_UPDATE_SERVER), QStringLiteral("gzip"), path}), 0);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

UpdateEndpoints TestEndpoints()
{
    UpdateEndpoints endpoints;
    endpoints.PublicResolvers = {QStringLiteral("127.0.0.21"), QStringLiteral("127.0.0.22")};
    return endpoints;
}

struct CheckRig {
    CheckRig()
    {
        Check.Exchange().SetTiming({1, 2});
        Check.Exchange().SetInstalledVersion({2, 1, 35});
        Check.SetRandom([this](int lowest, int highest) {
            Draws.push_back({lowest, highest});
            return PublicPick;
        });
        QObject::connect(&Check, &UpdateCheck::Finished, [this](UpdateCheckOutcome outcome) { Outcome = outcome; });
    }

    UpdateCheckOutcome Run(UpdateMode mode = UpdateMode::Update, bool onDemand = false)
    {
        Outcome.reset();
        EXPECT_TRUE(Check.CheckWebUpdate(mode, onDemand));
        EXPECT_TRUE(RunEventsUntil([this] { return Outcome.has_value(); }));
        return Outcome.value_or(UpdateCheckOutcome::NoReply);
    }

    QStringList MessageTexts() const { return Shell.MessageTexts(); }

    ScriptedShell Shell;
    UpdateEndpoints Endpoints = TestEndpoints();
    ScriptedFetcher Fetcher;
    ScriptedResolver Resolver;
    RecordingUpdateHost Host;
    UpdateCheck Check{Endpoints, Fetcher, Resolver, Host};
    QList<QPair<int, int>> Draws;
    int PublicPick = 1;
    std::optional<UpdateCheckOutcome> Outcome;
};

TEST(UpdateCheck, AReplyWithoutAFeedEndsTheCheckWithoutLookups)
{
    CheckRig rig;
    rig.Fetcher.Replies = {ScriptedFetcher::Answer(FeedFixture::Encode(QStringLiteral("<html>moved</html>"))),
                           ScriptedFetcher::Answer(QByteArray("<html>\x01\x02 moved</html>"))};
    EXPECT_EQ(rig.Run(UpdateMode::Update, true), UpdateCheckOutcome::NoFeed);
    EXPECT_TRUE(rig.Resolver.Asked.isEmpty());
    ASSERT_EQ(rig.Fetcher.Requests.size(), 2);
    EXPECT_EQ(rig.Fetcher.Requests[0].Url.toString(),
              QStringLiteral("https://www.quarvelin.invalid/updates/quarvelinupdate.php/?ver=v2.1.35"));
    EXPECT_EQ(rig.Fetcher.Requests[1].Url.toString(), QStringLiteral("https://www.quarvelin.invalid/updates/quarvelinupdate.dat"));
    const QStringList texts = rig.MessageTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("There was a problem with the web update file.")));
    // The raw reply is shown as printable text only.
    EXPECT_TRUE(texts[1].endsWith(QStringLiteral("<html>.. moved</html>")));
    EXPECT_EQ(texts[2], QStringLiteral("No new update found."));
    EXPECT_TRUE(rig.Host.Feeds.isEmpty());
}

TEST(UpdateCheck, AnUnreachableHostFallsBackToAnAddressOfTheDomainPinnedUnderTheHostName)
{
    CheckRig rig;
    rig.Resolver.Answers[QString()] = QStringLiteral("0.0.0.7 127.0.0.9 127.0.0.10");
    rig.Fetcher.Replies = {ScriptedFetcher::Silence(), ScriptedFetcher::Silence(), ScriptedFetcher::Silence(),
                           ScriptedFetcher::Silence(), ScriptedFetcher::Silence(), ScriptedFetcher::Silence(),
                           ScriptedFetcher::Answer(Feed(QStringLiteral("2.1.36")))};
    EXPECT_EQ(rig.Run(UpdateMode::Update, true), UpdateCheckOutcome::UpdateOffered);
    ASSERT_EQ(rig.Fetcher.Requests.size(), 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(rig.Fetcher.Requests[i].PinnedAddress.isEmpty());
    // The host name stays in the address for the certificate check; only the connection is pinned.
    EXPECT_EQ(rig.Fetcher.Requests[6].Url.host(), QStringLiteral("www.quarvelin.invalid"));
    EXPECT_EQ(rig.Fetcher.Requests[6].PinnedAddress, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(rig.Check.UpdateHost(), QStringLiteral("127.0.0.9"));
    ASSERT_EQ(rig.Resolver.Asked.size(), 1);
    EXPECT_EQ(rig.Resolver.Asked[0], qMakePair(QStringLiteral("quarvelin.invalid"), QString()));
    ASSERT_EQ(rig.Shell.Messages.size(), 1);
    EXPECT_TRUE(rig.Shell.Messages[0].Text.startsWith(QStringLiteral("Error checking for updates: timed out")));
    ASSERT_EQ(rig.Host.Offers.size(), 1);
    EXPECT_EQ(rig.Host.Offers[0].DownloadUrl, QUrl(Link));
    EXPECT_EQ(rig.Host.Offers[0].AvailableText(), QStringLiteral("2.1.36 (Released on Tuesday, June 30, 2026)"));
}

TEST(UpdateCheck, SilentSystemResolversLeadToOneDrawnPublicResolver)
{
    CheckRig rig;
    rig.Resolver.Answers[QStringLiteral("127.0.0.22")] = QStringLiteral("127.0.0.30");
    EXPECT_EQ(rig.Run(), UpdateCheckOutcome::NoReply);
    ASSERT_EQ(rig.Resolver.Asked.size(), 2);
    EXPECT_EQ(rig.Resolver.Asked[1].second, QStringLiteral("127.0.0.22"));
    ASSERT_EQ(rig.Draws.size(), 1);
    EXPECT_EQ(rig.Draws[0], qMakePair(0, 1));
    EXPECT_EQ(rig.Fetcher.Requests.size(), 12);
    EXPECT_EQ(rig.Fetcher.Requests.last().PinnedAddress, QStringLiteral("127.0.0.30"));
    EXPECT_EQ(rig.Shell.Messages.size(), 2);
}

TEST(UpdateCheck, FailedLookupsMakeOnlyTheFirstExchange)
{
    for (const bool withPublic : {true, false}) {
        CheckRig rig;
        if (!withPublic)
            rig.Endpoints.PublicResolvers.clear();
        UpdateCheck check(rig.Endpoints, rig.Fetcher, rig.Resolver, rig.Host);
        check.Exchange().SetTiming({1, 2});
        std::optional<UpdateCheckOutcome> outcome;
        QObject::connect(&check, &UpdateCheck::Finished, [&](UpdateCheckOutcome o) { outcome = o; });
        ASSERT_TRUE(check.CheckWebUpdate(UpdateMode::Update, true));
        ASSERT_TRUE(RunEventsUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, UpdateCheckOutcome::NoReply);
        EXPECT_EQ(rig.Fetcher.Requests.size(), 6);
        EXPECT_EQ(rig.Resolver.Asked.size(), withPublic ? 2 : 1);
        EXPECT_EQ(rig.MessageTexts().last(), QStringLiteral("No new update found."));
    }
}

TEST(UpdateCheck, SaysNoNewUpdateWheneverNothingIsOffered)
{
    struct Case {
        const char* Offered;
        UpdateCheckOutcome Outcome;
        int Requests;
    };
    const Case cases[] = {
        {"2.1.35", UpdateCheckOutcome::UpToDate, 1},
        {"2.0.99", UpdateCheckOutcome::InstalledNewer, 1},
        {"2.1.36", UpdateCheckOutcome::UpdateOffered, 1},
    };
    for (const Case& c : cases) {
        CheckRig rig;
        rig.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QString::fromLatin1(c.Offered)))};
        EXPECT_EQ(rig.Run(UpdateMode::Update, true), c.Outcome) << c.Offered;
        EXPECT_EQ(rig.Fetcher.Requests.size(), c.Requests) << c.Offered;
        EXPECT_EQ(rig.Host.Feeds.size(), 1) << c.Offered;
        const bool offered = c.Outcome == UpdateCheckOutcome::UpdateOffered;
        EXPECT_EQ(rig.Host.Offers.size(), offered ? 1 : 0) << c.Offered;
        EXPECT_EQ(rig.MessageTexts(), offered ? QStringList() : QStringList{QStringLiteral("No new update found.")}) << c.Offered;
    }
    // At start-up nothing is said.
    CheckRig quiet;
    quiet.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QStringLiteral("2.1.35")))};
    EXPECT_EQ(quiet.Run(UpdateMode::Update, false), UpdateCheckOutcome::UpToDate);
    EXPECT_TRUE(quiet.Shell.Messages.isEmpty());
}

TEST(UpdateCheck, OffersNoLinkButHttps)
{
    for (const char* link : {"http://dl.quarvelin.invalid/q.deb", "file:///usr/bin/xterm", "smb://host/share/q.deb",
                             "/usr/bin/xterm"}) {
        CheckRig rig;
        rig.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QStringLiteral("3.0.0"), QString::fromLatin1(link)))};
        EXPECT_EQ(rig.Run(), UpdateCheckOutcome::NoFeed) << link;
        EXPECT_TRUE(rig.Host.Offers.isEmpty()) << link;
        ASSERT_FALSE(rig.Shell.Messages.isEmpty()) << link;
        EXPECT_TRUE(rig.Shell.Messages[0].Text.contains(QStringLiteral("not a secure web address"))) << link;
    }
}

TEST(UpdateCheck, ScriptFailingThenStaticFileReadsTheStaticFeedSilently)
{
    CheckRig rig;
    // The static file is served whole: a "-data-" in it is part of its payload.
    rig.Fetcher.Replies = {ScriptedFetcher::Silence(), ScriptedFetcher::Silence(), ScriptedFetcher::Silence(),
                           ScriptedFetcher::Answer(FeedFixture::Encode(FeedFixture::FeedText(QStringLiteral("2.1.36"), Link)))};
    EXPECT_EQ(rig.Run(), UpdateCheckOutcome::UpdateOffered);
    EXPECT_EQ(rig.Fetcher.Requests.size(), 4);
    EXPECT_TRUE(rig.Shell.Messages.isEmpty());
    EXPECT_EQ(rig.Host.Offers.size(), 1);
}

TEST(UpdateCheck, NewsIsShownOnceAndNeverLooksUpOrOffers)
{
    CheckRig rig;
    rig.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QStringLiteral("9.0.0")))};
    EXPECT_EQ(rig.Run(UpdateMode::News, true), UpdateCheckOutcome::NewsShown);
    EXPECT_EQ(rig.Host.NewsPages, QList<QUrl>{QUrl(QStringLiteral("https://www.quarvelin.invalid/news"))});
    EXPECT_TRUE(rig.Host.Offers.isEmpty());
    EXPECT_TRUE(rig.Host.Feeds.isEmpty());
    EXPECT_TRUE(rig.Resolver.Asked.isEmpty());
    EXPECT_TRUE(rig.Shell.Messages.isEmpty());
}

TEST(UpdateCheck, ASecondCheckCannotStartWhileOneRuns)
{
    CheckRig rig;
    rig.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QStringLiteral("2.1.35")))};
    ASSERT_TRUE(rig.Check.CheckWebUpdate(UpdateMode::Update, false));
    EXPECT_TRUE(rig.Check.IsRunning());
    EXPECT_FALSE(rig.Check.CheckWebUpdate(UpdateMode::Update, true));
    EXPECT_FALSE(rig.Check.CheckWebUpdate(UpdateMode::News, true));
    ASSERT_TRUE(RunEventsUntil([&] { return rig.Outcome.has_value(); }));
    EXPECT_EQ(rig.Fetcher.Requests.size(), 1);
    EXPECT_FALSE(rig.Check.IsRunning());
    rig.Fetcher.Replies = {ScriptedFetcher::Answer(Feed(QStringLiteral("2.1.35")))};
    EXPECT_EQ(rig.Run(), UpdateCheckOutcome::UpToDate);
}

TEST(UpdateCheck, TheWindowKeepsRunningThroughTheWaits)
{
    CheckRig rig;
    rig.Endpoints.PublicResolvers.clear();
    UpdateCheck check(rig.Endpoints, rig.Fetcher, rig.Resolver, rig.Host);
    check.Exchange().SetTiming({250, 500});
    std::optional<UpdateCheckOutcome> outcome;
    QObject::connect(&check, &UpdateCheck::Finished, [&](UpdateCheckOutcome o) { outcome = o; });

    // The gaps and the call are timed in the window thread's own time, less its waits for a core,
    // which only a busy machine adds; a wait of the check's on that thread would show in full.
    QElapsedTimer clock;
    clock.start();
    CoreWait::Mark last = CoreWait::Now();
    std::int64_t longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const CoreWait::Mark now = CoreWait::Now();
        longestGap = std::max(longestGap, CoreWait::OwnMs(last, now));
        last = now;
    });
    ticker.start();
    const OwnTime call;
    ASSERT_TRUE(check.CheckWebUpdate(UpdateMode::Update, false));
    EXPECT_LT(call.ElapsedMs(), 50); // the call only starts the check
    ASSERT_TRUE(RunEventsUntil([&] { return outcome.has_value(); }, 60000));
    // Six failed attempts with their waits and two stage waits: seconds in all (coarse timers may
    // fire a few percent early)...
    EXPECT_GE(clock.elapsed(), (6 * 250 + 2 * 500) * 9 / 10);
    // ...during which the window's timers kept running: no gap as long as even the shortest wait.
    EXPECT_LT(longestGap, 200);
}

// The check over the real fetcher against a loopback server, asking plain http of 127.0.0.1. The
// fallback's lookups stay scripted: they answer nothing, so a fallback is seen as a lookup asked.
struct NetworkCheckRig {
    explicit NetworkCheckRig(std::deque<LoopbackHttpServer::Answer> script, const FeedTimeouts& timeouts = {})
        : Server(std::move(script))
    {
        Endpoints.WebHost = QStringLiteral("127.0.0.1");
        Endpoints.Port = Server.Port;
        Endpoints.PlainHttpOnLoopback = true;
        Fetcher = MakeNetworkFeedFetcher(Endpoints, timeouts);
        Check = std::make_unique<UpdateCheck>(Endpoints, *Fetcher, Resolver, Host);
        Check->Exchange().SetTiming({1, 2});
        Check->Exchange().SetInstalledVersion({2, 1, 35});
        QObject::connect(Check.get(), &UpdateCheck::Finished, [this](UpdateCheckOutcome outcome) { Outcome = outcome; });
    }

    bool Run(int limitMs)
    {
        EXPECT_TRUE(Check->CheckWebUpdate(UpdateMode::Update, true));
        return RunEventsUntil([this] { return Outcome.has_value(); }, limitMs);
    }
    QStringList MessageTexts() const { return Shell.MessageTexts(); }

    ScriptedShell Shell;
    LoopbackHttpServer Server;
    UpdateEndpoints Endpoints;
    std::unique_ptr<FeedFetcher> Fetcher;
    ScriptedResolver Resolver;
    RecordingUpdateHost Host;
    std::unique_ptr<UpdateCheck> Check;
    std::optional<UpdateCheckOutcome> Outcome;
};

TEST(UpdateCheck, AHostThatOnlyTricklesIsCutAtTheDeadlineAndCountsAsNoReply)
{
    // Each answer would take a minute at this pace; the idle time-out never sees a pause.
    LoopbackHttpServer::Answer trickle;
    trickle.Body = QByteArray(1200, 'x');
    trickle.DripMs = 50;
    FeedTimeouts timeouts;
    timeouts.DeadlineMs = 400;
    NetworkCheckRig rig({trickle, trickle, trickle, trickle, trickle, trickle}, timeouts);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(rig.Run(120000));
    // Each attempt was cut: all six took less than one answer would have taken whole, however
    // long a busy machine made them.
    EXPECT_LT(clock.elapsed(), trickle.Body.size() * trickle.DripMs);
    EXPECT_EQ(*rig.Outcome, UpdateCheckOutcome::NoReply);
    // Three attempts at each address, then the fallback's lookup. The server may still be at the
    // trickle of an attempt given up on while the next one waits.
    ASSERT_TRUE(PollUntil([&] { return rig.Server.Idle(); }));
    EXPECT_EQ(rig.Server.Requests().size(), 6);
    ASSERT_EQ(rig.Resolver.Asked.size(), 1);
    EXPECT_EQ(rig.Resolver.Asked[0].first, QStringLiteral("quarvelin.invalid"));
    const QStringList texts = rig.MessageTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Error checking for updates: 28 (Timeout was reached)"))) << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("No new update found."));
}

TEST(UpdateCheck, AnErrorStatusOrAnOverlongAnswerIsAReplyThatEndsTheCheckWithoutRetriesOrLookups)
{
    struct Case {
        int Status;
        QByteArray Reason, Body;
        QStringList Starts; // of the messages, in order
        QByteArray TransferEncoding = {};
    };
    const QString problemWithFile = QStringLiteral("There was a problem with the web update file.  Please contact us if this error continues.\r\n\r\nError: b");
    const QString problemAccessing = QStringLiteral("There was a problem accessing our web file.");
    const QString nothingNew = QStringLiteral("No new update found.");
    const Case cases[] = {
        // The error page is read like any reply: it holds no feed, and each stage says so.
        {404, "Not Found", "<html>Not Found</html>", {problemWithFile, problemWithFile, nothingNew}},
        // An empty answer: silence after the script, the message after the static file.
        {500, "Internal Server Error", QByteArray(), {problemAccessing, nothingNew}},
        // Megabytes where a feed is kilobytes: its beginning is read like any reply.
        {200, "OK", QByteArray(5 * 1024 * 1024, 'x'), {problemWithFile, problemWithFile, nothingNew}},
        // A gigabyte of zeros in a transfer coding the request never offered: decoded, it is the
        // same overlong reply.
        {200, "OK", GzippedZeros(), {problemWithFile, problemWithFile, nothingNew}, "gzip, chunked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        SCOPED_TRACE(c.TransferEncoding.toStdString());
        // Enough of them for every attempt at the host, so a fallback would show as a lookup.
        LoopbackHttpServer::Answer answer{c.Status, c.Reason, c.Body};
        answer.TransferEncoding = c.TransferEncoding;
        NetworkCheckRig rig(std::deque<LoopbackHttpServer::Answer>(2 * FeedExchange::AttemptsPerStage, answer));
        ASSERT_TRUE(rig.Run(120000));
        EXPECT_EQ(*rig.Outcome, UpdateCheckOutcome::NoFeed);
        ASSERT_EQ(rig.Server.Requests().size(), 2);
        EXPECT_TRUE(rig.Server.Requests()[0].RequestLine.startsWith("GET /updates/quarvelinupdate.php/?ver=v2.1.35 "));
        EXPECT_TRUE(rig.Server.Requests()[1].RequestLine.startsWith("GET /updates/quarvelinupdate.dat "));
        EXPECT_TRUE(rig.Resolver.Asked.isEmpty());
        const QStringList texts = rig.MessageTexts();
        ASSERT_EQ(texts.size(), c.Starts.size()) << texts.join(u'|').toStdString();
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts[i].startsWith(c.Starts[i])) << texts[i].toStdString();
        if (!c.Body.isEmpty()) {
            // A coded reply reads as its zeros, each shown as a dot.
            const QByteArray read = c.TransferEncoding.isEmpty() ? c.Body : QByteArray(FeedExchange::MaxReplyExcerpt, '.');
            EXPECT_TRUE(texts[0].endsWith(QString::fromLatin1(read.left(FeedExchange::MaxReplyExcerpt)))) << texts[0].left(200).toStdString();
        }
    }
}

TEST(UpdateCheck, ADeflateBombNeverHoldsTheWindowForAFrame)
{
    // As large a text as the reader takes, made of opening tags that each start a match of every
    // section's name and never finish one: the slowest text there is to read.
    QString text;
    while (text.size() + 5 <= FeedDecoder::MaxFeedTextBytes)
        text += QStringLiteral("<INIT");
    const QByteArray bomb = FeedFixture::Encode(text);
    ASSERT_LT(bomb.size(), 64 * 1024);
    CheckRig rig;
    rig.Fetcher.Replies = {ScriptedFetcher::Answer(bomb), ScriptedFetcher::Answer(bomb)};
    StallWatch watch("feed bomb");
    watch.Start();
    EXPECT_EQ(rig.Run(), UpdateCheckOutcome::NoFeed);
    watch.Stop();
    // Measured in the window thread's own time, so a busy machine does not count. ThreadSanitizer
    // multiplies that time itself (7-8 ms alone, over 40 ms beside other sanitized tests), so there
    // the bound is stretched as the waits are.
    ::testing::Test::RecordProperty("LongestWindowPassCpuMs", QString::number(watch.CpuTime().Longest(), 'f', 2).toStdString());
    EXPECT_LT(watch.CpuTime().Longest(), StallWatch::FrameMs * SanitizerSlowdown);
    const QStringList texts = rig.MessageTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Error: b%1").arg(text.size() - 1))) << texts[0].left(200).toStdString();
}

} // namespace
