#pragma once
// The test's own feed writer, kept apart from the program's reader: it deflates a feed text (raw,
// level 9), enciphers the payload under the key of its length and appends a trailer, as the
// update service does.

#include <QByteArray>
#include <QString>
#include <zlib.h>

#include <string>
#include <vector>

namespace FeedFixture {

// The key stem the update service shares with the program. Written out here so a change to the
// program's constant, which would break every feed already served, fails the tests.
inline const std::string KeyStem = "QrvLnFd9";

inline QByteArray Cipher(const QByteArray& data, const std::string& key)
{
    std::vector<unsigned> box(64);
    for (unsigned n = 0; n < 64; ++n)
        box[n] = n;
    unsigned a = 0;
    for (unsigned n = 0; n < 64; ++n) {
        a = (a + box[n] + static_cast<unsigned char>(key[n % key.size()])) & 63u;
        std::swap(box[n], box[a]);
    }
    QByteArray out = data;
    unsigned x = 0, y = 0;
    for (qsizetype k = 0; k < out.size(); ++k) {
        x = (x + 1) % 63u;
        y = (y + box[x]) % 63u;
        std::swap(box[x], box[y]);
        out[k] = char(static_cast<unsigned char>(out[k]) ^ box[(box[x] + box[y]) & 63u]);
    }
    return out;
}

inline QByteArray RawDeflate(const QByteArray& text)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(text.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline QByteArray Encode(const QString& feedText, const QByteArray& trailer = {})
{
    const QByteArray payload = RawDeflate(feedText.toUtf8());
    return Cipher(payload, KeyStem + std::to_string(payload.size() - 1)) + trailer;
}

// A feed offering a version, with its download link, notes and welcome text.
inline QString FeedText(const QString& version, const QString& link, const QString& notes = QStringLiteral("Notes"),
                        const QString& welcome = QStringLiteral("Welcome"))
{
    return QStringLiteral("<INIT>\r\n%1|20260630|x\r\n</INIT>\r\n<LINKS>\r\n%2\r\nhttps://mirror.invalid/other\r\n</LINKS>\r\n"
                          "<NOTES>\r\n%3\r\n</NOTES>\r\n<WELCOMESHORTTXT>%4</WELCOMESHORTTXT>\r\n"
                          "<BETANEWS>news</BETANEWS><BETANEWSLINK>https://www.quarvelin.invalid/news</BETANEWSLINK>")
        .arg(version, link, notes, welcome);
}

} // namespace FeedFixture
