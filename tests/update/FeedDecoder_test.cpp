/*
 * These tests cover the feed path. FeedCipher enciphers and deciphers with the same call.
 * CutTrailer strips a script reply's tail. InflateRaw inflates with a size cap. ReadSections
 * parses the tagged sections. DecodeFeed joins these steps and reports the highest byte index it
 * was left holding.
 */
#include "support/FeedFixture.h"

#include "update/FeedCipher.h"
#include "update/FeedDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Each case is enciphered and compared with the fixed answer, then enciphered again. The second
// pass must restore the plain input, since one call serves both directions.
TEST(FeedCipher, MatchesKnownAnswers)
{
    struct Case {
        QByteArray Key, Plain, Enciphered;
    };
    const Case cases[] = {
        {"QrvLnFd915", Hex("00000000000000000000000000000000"), Hex("000a1e3b3b040b0a051b0431000b2f07")},
        {"QrvLnFd926", "<INIT>1.2.3|20260101</INIT>",
         Hex("165b6d5264032118293d37730f333e0b3230330439275f43755430")},
        {"k", Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f2021222324252627"),
         Hex("053d3f290d3c2b1b03082f2f3d261c232700022f1d3c212730210f2329003e2c13213e1736010424")},
    };
    for (const Case& c : cases) {
        QByteArray data = c.Plain;
        FeedCipher::EncryptionAll(data, c.Key);
        EXPECT_EQ(data.toHex(), c.Enciphered.toHex()) << c.Key.constData();
        FeedCipher::EncryptionAll(data, c.Key);
        EXPECT_EQ(data, c.Plain) << c.Key.constData();
    }
}

// The fixed seed 7 makes all 50 rounds repeat exactly. Lengths run from 0 to 2999, so empty data
// is covered too. Each result must equal the fixture's separate cipher for a key built from
// KeyStem and a number.
TEST(FeedCipher, AgreesWithTheServiceWriterAndRestoresAnyData)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        QByteArray data(qsizetype(random() % 3000), '\0');
        for (char& b : data)
            b = char(random());
        std::string key = FeedFixture::KeyStem + std::to_string(random() % 100000);
        QByteArray mine = data;
        FeedCipher::EncryptionAll(mine, QByteArray::fromStdString(key));
        EXPECT_EQ(mine, FeedFixture::Cipher(data, key));
        // The keystream holds values below 64 only: the top two bits of every byte pass unchanged.
        for (qsizetype i = 0; i < data.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(mine[i]) & 0xC0, static_cast<unsigned char>(data[i]) & 0xC0);
        FeedCipher::EncryptionAll(mine, QByteArray::fromStdString(key));
        EXPECT_EQ(mine, data);
    }
}

TEST(FeedCipher, KeyIsTheStemAndTheHighestIndex)
{
    // The key is the stem followed by the given number minus one: 1 gives a trailing 0, and 1234
    // gives 1233.
    EXPECT_EQ(FeedCipher::FeedKey(1), QByteArray("QrvLnFd90"));
    EXPECT_EQ(FeedCipher::FeedKey(1234), QByteArray("QrvLnFd91233"));
}

// The reply is cut at the last "-data-", so "pay-data-load-data-tail-" keeps "pay-data-load". A
// reply with no marker is kept whole. The match is case-sensitive, so "-DATA-" stays.
TEST(FeedDecoder, CutsTheTrailerAtItsLastMarker)
{
    struct Case {
        QByteArray Reply, Expected;
    };
    const Case cases[] = {
        {"payload", "payload"},
        {"payload-data-tail", "payload"},
        {"pay-data-load-data-tail-", "pay-data-load"},
        {"-data-", ""},
        {"payload-DATA-x", "payload-DATA-x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FeedDecoder::CutTrailer(c.Reply), c.Expected) << c.Reply.constData();
}

TEST(FeedDecoder, ReadsAFeedTheServiceWrote)
{
    const QString text = FeedFixture::FeedText(QStringLiteral("2.1.35"), QStringLiteral("https://dl.quarvelin.invalid/q.deb"),
                                               QStringLiteral("line 1\r\nline 2"));
    // Only the script reply gets a trailer, which is then cut. A static file is decoded as it
    // stands.
    for (const FeedSource source : {FeedSource::Script, FeedSource::StaticFile}) {
        const QByteArray trailer = source == FeedSource::Script ? QByteArray("-data-v=1.0.0;junk") : QByteArray();
        const auto decoded = FeedDecoder::DecodeReply(FeedFixture::Encode(text, trailer), source);
        ASSERT_TRUE(decoded);
        const FeedContent feed = FeedDecoder::ReadSections(*decoded);
        EXPECT_TRUE(feed.IsValid());
        EXPECT_EQ(feed.OfferedVersion, QStringLiteral("2.1.35"));
        EXPECT_EQ(feed.ReleaseDate, QDate(2026, 6, 30));
        EXPECT_EQ(feed.DownloadLink, QStringLiteral("https://dl.quarvelin.invalid/q.deb"));
        EXPECT_EQ(feed.Notes, QStringLiteral("line 1\r\nline 2"));
        EXPECT_EQ(feed.WelcomeText, QStringLiteral("Welcome"));
        EXPECT_EQ(feed.NewsLink, QStringLiteral("https://www.quarvelin.invalid/news"));
    }
}

TEST(FeedDecoder, StaticFileKeepsAMarkerInsideItsPayload)
{
    // A static file is never cut: a trailer-like tail makes it another payload, which fails to read.
    const QByteArray reply = FeedFixture::Encode(FeedFixture::FeedText(QStringLiteral("1.0.0"), QStringLiteral("https://a.invalid/x")),
                                                 "-data-tail");
    // Because a script reply is cut at the marker, the same bytes that break the static-file read
    // decode cleanly here.
    EXPECT_TRUE(FeedDecoder::DecodeReply(reply, FeedSource::Script));
    const auto whole = FeedDecoder::DecodeReply(reply, FeedSource::StaticFile);
    // The static file may fail either at decoding or at reading sections; the test accepts either.
    EXPECT_FALSE(whole && FeedDecoder::ReadSections(*whole).IsValid());
}

TEST(FeedDecoder, ReadsSectionsInAnyCaseAndMissingOnesAsEmpty)
{
    // Tag names match in any case, text outside the tags is ignored, and a missing section reads
    // as empty. INIT holds a version and, after '|', a date.
    const FeedContent feed = FeedDecoder::ReadSections(
        QStringLiteral("junk<init>1.2.3|20150630</InIt><links>https://only.invalid/line</LINKS>"));
    EXPECT_EQ(feed.Init, QStringLiteral("1.2.3|20150630"));
    EXPECT_EQ(feed.DownloadLink, QStringLiteral("https://only.invalid/line"));
    EXPECT_TRUE(feed.WelcomeText.isEmpty());
    EXPECT_TRUE(feed.Notes.isEmpty());
    // An empty or unclosed INIT makes the feed invalid. A date that will not parse only leaves
    // ReleaseDate invalid.
    EXPECT_FALSE(FeedDecoder::ReadSections(QStringLiteral("<INIT></INIT>")).IsValid());
    EXPECT_FALSE(FeedDecoder::ReadSections(QStringLiteral("<INIT>1.2.3")).IsValid());
    EXPECT_FALSE(FeedDecoder::ReadSections(QStringLiteral("<INIT>1.2.3|notadate</INIT>")).ReleaseDate.isValid());
}

TEST(FeedDecoder, RefusesDamagedAndOversizedStreams)
{
    const QByteArray stream = FeedFixture::RawDeflate(QByteArray(1000, 'a'));
    // A whole stream inflates. Half a stream, garbage and empty input are refused. The second
    // argument is a size cap, so a cap of 999 refuses the 1000 bytes.
    EXPECT_EQ(FeedDecoder::InflateRaw(stream), QByteArray(1000, 'a'));
    EXPECT_FALSE(FeedDecoder::InflateRaw(stream.left(stream.size() / 2)));
    EXPECT_FALSE(FeedDecoder::InflateRaw(QByteArray("\xff\xff\xff\xff", 4)));
    EXPECT_FALSE(FeedDecoder::InflateRaw(QByteArray()));
    EXPECT_FALSE(FeedDecoder::InflateRaw(stream, 999));
    // A small stream that inflates far beyond the cap stops at the cap.
    const QByteArray bomb = FeedFixture::RawDeflate(QByteArray(FeedDecoder::MaxFeedTextBytes + 10, 'z'));
    EXPECT_LT(bomb.size(), 100 * 1024);
    EXPECT_FALSE(FeedDecoder::InflateRaw(bomb));
    // A reply that is no feed at all reads as none.
    EXPECT_FALSE(FeedDecoder::DecodeReply("<html>Not here</html>", FeedSource::Script));
}

TEST(FeedDecoder, DecodeFeedNamesTheHighestIndexOfTheBytesItWasLeftWith)
{
    const QString text = FeedFixture::FeedText(QStringLiteral("2.1.35"), QStringLiteral("https://dl.quarvelin.invalid/q.deb"));
    struct Case {
        const char* What;
        QByteArray Reply;
        FeedSource Source;
        bool Valid;
        qsizetype HighestIndex;
    };
    const QByteArray encoded = FeedFixture::Encode(text);
    const QByteArray tooLarge = FeedFixture::Encode(QString(FeedDecoder::MaxFeedTextBytes + 1, u'a'));
    // Deciphering keeps the length. "<html>Not here</html>" is 21 bytes, so once the script's
    // trailer is cut the index is 20. The static file keeps all 28 bytes, so its index is 27. The
    // too-large feed fails at inflation, so its index is the last one of the whole payload.
    const Case cases[] = {
        // Inflated: the index of the feed text's last byte.
        {"script", encoded + "-data-tail", FeedSource::Script, true, text.toUtf8().size() - 1},
        {"static file", encoded, FeedSource::StaticFile, true, text.toUtf8().size() - 1},
        // Not inflated: of the deciphered payload, the script's trailer cut, the static file's kept.
        {"no feed, script", "<html>Not here</html>-data-x", FeedSource::Script, false, 20},
        {"no feed, static file", "<html>Not here</html>-data-x", FeedSource::StaticFile, false, 27},
        {"too large", tooLarge, FeedSource::StaticFile, false, tooLarge.size() - 1},
    };
    for (const Case& c : cases) {
        const FeedDecoder::DecodedFeed decoded = FeedDecoder::DecodeFeed(c.Reply, c.Source);
        EXPECT_EQ(decoded.Feed.IsValid(), c.Valid) << c.What;
        EXPECT_EQ(decoded.HighestIndex, c.HighestIndex) << c.What;
    }
}

} // namespace
