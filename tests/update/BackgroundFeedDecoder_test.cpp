/*
 * These tests check that BackgroundFeedDecoder delivers each decoded feed later, through the event
 * loop, on the main thread, and only for the most recent request. A request replaced by a later
 * Decode, cancelled, or owned by a decoder that has since been destroyed never calls back.
 * RunEventsUntil runs events until its condition holds and reports whether it did.
 */
#include "support/EventLoopWait.h"
#include "support/FeedFixture.h"

#include "update/BackgroundFeedDecoder.h"

#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The result is a fully encoded feed that offers the given version, built by the test fixture.
QByteArray FeedOffering(const char* version)
{
    return FeedFixture::Encode(FeedFixture::FeedText(QString::fromLatin1(version), QStringLiteral("https://dl.quarvelin.invalid/q.deb")));
}

TEST(BackgroundFeedDecoder, AnswersLaterOnTheMainThreadOnlyForTheLastDecodeAsked)
{
    BackgroundFeedDecoder decoder;
    QStringList answers;
    // The callback checks which thread it runs on and records the offered version, so the order of
    // answers can be compared.
    const auto record = [&](const FeedDecoder::DecodedFeed& decoded) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        answers << decoded.Feed.OfferedVersion;
    };
    decoder.Decode(FeedOffering("1.0.1"), FeedSource::StaticFile, record);
    EXPECT_TRUE(answers.isEmpty()); // never inside the call
    ASSERT_TRUE(RunEventsUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QStringList{QStringLiteral("1.0.1")});

    // A decode replaced by another, or cancelled, never answers.
    answers.clear();
    decoder.Decode(FeedOffering("1.0.2"), FeedSource::StaticFile, record);
    decoder.Decode(FeedOffering("1.0.3"), FeedSource::StaticFile, record);
    // Decoding 1.0.2 was replaced by 1.0.3 before any answer came, so only 1.0.3 may arrive.
    ASSERT_TRUE(RunEventsUntil([&] { return !answers.isEmpty(); }));
    decoder.Decode(FeedOffering("1.0.4"), FeedSource::StaticFile, record);
    decoder.Cancel();
    // The condition is never true, so events simply run for the given while, giving any late
    // answer time to show up.
    RunEventsUntil([] { return false; }, 300);
    EXPECT_EQ(answers, QStringList{QStringLiteral("1.0.3")});

    // Nor does one whose decoder is gone.
    {
        // This decoder is destroyed at the end of the block while its decode is still pending.
        BackgroundFeedDecoder gone;
        gone.Decode(FeedOffering("1.0.5"), FeedSource::StaticFile, record);
    }
    RunEventsUntil([] { return false; }, 300);
    EXPECT_EQ(answers, QStringList{QStringLiteral("1.0.3")});
}

} // namespace
