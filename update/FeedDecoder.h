#pragma once
// Reading a reply of the update service: the script's trailer is cut off, the payload deciphered
// and inflated (raw deflate), and the feed text's tagged sections read. Pure functions over bytes,
// so any reply, however broken, gives a result and never more memory than the caps below.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <optional>

// Where a reply came from: the update script appends a trailer, the static feed file does not.
enum class FeedSource { Script, StaticFile };

// The sections of one feed. An empty Init means the reply held no valid feed.
struct FeedContent {
    QString Init;          // "<version>|<yyyymmdd>[|...]"
    QString OfferedVersion; // first field of Init
    QDate ReleaseDate;     // second field of Init; invalid when it is no date
    QString DownloadLink;  // first line of LINKS
    QString Notes;         // release notes
    QString WelcomeText;   // WELCOMESHORTTXT
    QString NewsLink;      // BETANEWSLINK

    bool IsValid() const { return !Init.isEmpty(); }
};

namespace FeedDecoder {

// The marker the update script's trailer begins with.
inline constexpr char TrailerMarker[] = "-data-";
// The largest feed text inflated; a payload that inflates to more is refused as no feed. A feed
// is a few kilobytes; this leaves room for long release notes while keeping every use of the
// text quick (reading its sections, the notes box, the welcome file).
inline constexpr qsizetype MaxFeedTextBytes = 256 * 1024;

// The reply without the trailer: everything from the last marker on is removed; a reply without
// the marker comes back whole.
QByteArray CutTrailer(const QByteArray& reply);

// The raw deflate stream (no zlib or gzip header) inflated; nullopt when the stream is damaged,
// ends early or inflates to more than maxBytes.
std::optional<QByteArray> InflateRaw(QByteArrayView stream, qsizetype maxBytes = MaxFeedTextBytes);

// The feed text of a reply: trailer cut (script replies only), deciphered under the key of the
// payload's length, inflated and read as UTF-8. nullopt when it does not inflate.
std::optional<QString> DecodeReply(const QByteArray& reply, FeedSource source);

// The sections of a feed text (tag names in any case; one CR LF inside each end is dropped).
FeedContent ReadSections(const QString& text);

// A reply read whole: its sections, and the highest index of its bytes as decoding left them
// (inflated, or only deciphered when they did not inflate), which a message about a reply
// without a feed names.
struct DecodedFeed {
    FeedContent Feed;
    qsizetype HighestIndex = -1;
};
DecodedFeed DecodeFeed(const QByteArray& reply, FeedSource source);

// The text before the first line break of text (CR LF, LF or CR), without surrounding blanks.
QString FirstLine(const QString& text);

} // namespace FeedDecoder
