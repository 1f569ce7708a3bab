/*
 * Turns an update-service reply into feed text and sections. Deciphered cuts the trailer of a
 * script reply and deciphers the rest under the key of its remaining length. InflateRaw inflates
 * under a size cap, and ReadSections picks out the tagged sections. DecodeReply stops at the text,
 * while DecodeFeed also keeps the highest byte index for error messages.
 */
#include "update/FeedDecoder.h"

#include "core/DateHelpers.h"
#include "core/TextHelpers.h"
#include "update/FeedCipher.h"

#include <QRegularExpression>
#include <zlib.h>

#include <algorithm>

namespace FeedDecoder {

namespace {
// A raw deflate stream: negative window bits tell zlib there is no header.
constexpr int RawDeflateWindowBits = -15;
constexpr qsizetype InflateChunk = 64 * 1024;
} // namespace

QByteArray CutTrailer(const QByteArray& reply)
{
    // Only the last marker counts, so a marker earlier in the payload is kept as data.
    const qsizetype at = reply.lastIndexOf(TrailerMarker);
    return at < 0 ? reply : reply.left(at);
}

std::optional<QByteArray> InflateRaw(QByteArrayView stream, qsizetype maxBytes)
{
    z_stream z{};
    if (inflateInit2(&z, RawDeflateWindowBits) != Z_OK)
        return std::nullopt;
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype before = out.size();
        // Room reaches one byte past maxBytes, so a stream that would exceed the cap shows it by
        // giving maxBytes + 1 bytes instead of stopping exactly at the cap.
        const qsizetype room = std::min(InflateChunk, maxBytes - before + 1);
        if (room <= 0)
            break;
        out.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(room);
        status = inflate(&z, Z_NO_FLUSH);
        // Shrinks out back to what inflate actually wrote, so out never holds unwritten room.
        out.resize(before + room - qsizetype(z.avail_out));
        if (out.size() > maxBytes)
            break;
        // No progress with input left or output room: the stream is cut short.
        if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    // Reached on every path after a successful init, so zlib's state is freed whether the stream
    // ended, broke or ran over the cap.
    inflateEnd(&z);
    if (status != Z_STREAM_END || out.size() > maxBytes)
        return std::nullopt;
    return out;
}

namespace {

QByteArray Deciphered(const QByteArray& reply, FeedSource source)
{
    QByteArray payload = source == FeedSource::Script ? CutTrailer(reply) : reply;
    FeedCipher::EncryptionAll(payload, FeedCipher::FeedKey(payload.size()));
    return payload;
}

} // namespace

std::optional<QString> DecodeReply(const QByteArray& reply, FeedSource source)
{
    const auto inflated = InflateRaw(Deciphered(reply, source));
    if (!inflated)
        return std::nullopt;
    return QString::fromUtf8(*inflated);
}

DecodedFeed DecodeFeed(const QByteArray& reply, FeedSource source)
{
    const QByteArray payload = Deciphered(reply, source);
    const auto inflated = InflateRaw(payload);
    DecodedFeed decoded;
    // An empty reply gives -1; a reply that does not inflate reports its deciphered length minus
    // one.
    decoded.HighestIndex = (inflated ? inflated->size() : payload.size()) - 1;
    if (inflated)
        decoded.Feed = ReadSections(QString::fromUtf8(*inflated));
    return decoded;
}

QString FirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (end < 0 ? text : text.left(end)).trimmed();
}

FeedContent ReadSections(const QString& text)
{
    FeedContent feed;
    const auto section = [&text](const char16_t* tag) { return TextHelpers::TextBetweenTags(text, QString::fromUtf16(tag)); };
    feed.Init = section(u"INIT");
    feed.OfferedVersion = TextHelpers::PieceOf(feed.Init, 1, u'|').trimmed();
    const OleDate released = DateHelpers::DateFromYYYYMMDD(TextHelpers::PieceOf(feed.Init, 2, u'|').trimmed());
    // A zero or invalid date leaves ReleaseDate as an invalid QDate.
    if (!released.IsZero() && released.IsValid())
        feed.ReleaseDate = released.ToDateTime().date();
    feed.DownloadLink = FirstLine(section(u"LINKS"));
    feed.Notes = section(u"NOTES");
    feed.WelcomeText = section(u"WELCOMESHORTTXT");
    feed.NewsLink = FirstLine(section(u"BETANEWSLINK"));
    return feed;
}

} // namespace FeedDecoder
