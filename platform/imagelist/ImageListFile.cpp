/*
 * Turns a keyed image list into the bytes of a list file and back. Encode checks the list against
 * the header's limits, then writes the header and, for each picture, its UTF-8 key and a PNG made
 * by PngOf. Decode checks the magic and limits first and reads every field through Reader, whose
 * reads fail rather than run past the end. It rebuilds the list with Add after PictureOf decodes
 * each PNG at the header's size. Any failure on either side gives an empty result, never a partial
 * one.
 */
#include "platform/imagelist/ImageListFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSet>

#include <cstring>

namespace ImageListFile {

namespace {

// Magic, then version, width and height at two bytes each, then the four-byte picture count: 18
// bytes in all.
constexpr qsizetype HeaderBytes = 8 + 2 + 2 + 2 + 4;
// Key length, one key byte, PNG length and the eight bytes of a PNG signature.
constexpr qsizetype SmallestEntryBytes = 2 + 1 + 4 + 8;
constexpr char PngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};

// Writes only the low 16 bits, low byte first; Encode passes widths, heights and key lengths that
// already fit.
void PutU16(QByteArray& out, quint32 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x01020304 becomes the bytes 04 03 02 01.
void PutU32(QByteArray& out, quint32 value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Reads little-endian integers and byte runs, refusing to step past the end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes)
        : Bytes(bytes)
    {
    }

    qsizetype Remaining() const { return Bytes.size() - Offset; }

    bool U16(quint32& value)
    {
        if (Remaining() < 2)
            return false;
        value = Byte(0) | (Byte(1) << 8);
        Offset += 2;
        return true;
    }

    bool U32(quint32& value)
    {
        if (Remaining() < 4)
            return false;
        value = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (Byte(3) << 24);
        Offset += 4;
        return true;
    }

    bool Take(qsizetype length, QByteArrayView& run)
    {
        // A length past the end fails without moving Offset, so the caller stops at a clean
        // failure.
        if (length < 0 || length > Remaining())
            return false;
        run = Bytes.sliced(Offset, length);
        Offset += length;
        return true;
    }

private:
    quint32 Byte(qsizetype at) const { return static_cast<quint8>(Bytes[Offset + at]); }

    QByteArrayView Bytes;
    qsizetype Offset = 0;
};

QByteArray PngOf(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Converted to ARGB32 so every PNG carries alpha; a failed write gives an empty array, which
    // Encode treats as failure.
    if (!writer.write(picture.convertToFormat(QImage::Format_ARGB32)))
        return {};
    return png;
}

// Decodes one PNG of exactly the expected size. The size is checked from the header before any
// pixel memory is allocated, so a hostile header cannot ask for a huge picture.
QImage PictureOf(QByteArrayView png, QSize expected)
{
    if (png.size() < qsizetype(sizeof PngSignature) || std::memcmp(png.data(), PngSignature, sizeof PngSignature) != 0)
        return {};
    QByteArray copy = png.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Keeps the format PNG as named, whatever the content suggests.
    reader.setDecideFormatFromContent(false);
    if (reader.size() != expected)
        return {};
    QImage picture = reader.read();
    // Checked again after decoding, because decoding may fail partway or give a size other than
    // the header reported.
    if (picture.isNull() || picture.size() != expected)
        return {};
    return picture.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QByteArray Encode(const KeyedImageList& list)
{
    const QSize size = list.PictureSize();
    // Mirrors Decode's header checks; for example, 16x16 with 4096 pictures is 1,048,576 pixels,
    // within the 4,194,304 allowed.
    if (size.width() < 1 || size.height() < 1 || size.width() > MaxSide || size.height() > MaxSide
        || list.Count() > MaxPictures || qint64(size.width()) * size.height() * list.Count() > MaxTotalPixels)
        return {};

    QByteArray out(Magic, sizeof Magic);
    PutU16(out, Version);
    PutU16(out, static_cast<quint32>(size.width()));
    PutU16(out, static_cast<quint32>(size.height()));
    PutU32(out, static_cast<quint32>(list.Count()));
    // Positions are 1-based, as KeyedImageList::Key and PictureAt expect.
    for (int position = 1; position <= list.Count(); ++position) {
        const QByteArray key = list.Key(position).toUtf8();
        const QByteArray png = PngOf(list.PictureAt(position));
        // An empty key or a PNG that could not be written aborts the whole encoding rather than
        // dropping that entry.
        if (key.isEmpty() || key.size() > MaxKeyBytes || png.isEmpty())
            return {};
        PutU16(out, static_cast<quint32>(key.size()));
        out.append(key);
        PutU32(out, static_cast<quint32>(png.size()));
        out.append(png);
    }
    if (out.size() > MaxFileBytes)
        return {};
    return out;
}

std::optional<KeyedImageList> Decode(QByteArrayView bytes)
{
    // Fewer than 18 bytes cannot hold a header, and anything over MaxFileBytes is refused before
    // anything is read.
    if (bytes.size() < HeaderBytes || bytes.size() > MaxFileBytes
        || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        return std::nullopt;

    // The reader starts after the magic, which is already compared.
    Reader reader(bytes.sliced(sizeof Magic));
    quint32 version = 0, width = 0, height = 0, count = 0;
    if (!reader.U16(version) || !reader.U16(width) || !reader.U16(height) || !reader.U32(count))
        return std::nullopt;
    if (version != Version || width < 1 || height < 1 || width > MaxSide || height > MaxSide
        || count > quint32(MaxPictures) || qsizetype(count) * SmallestEntryBytes > reader.Remaining()
        || qint64(width) * height * count > MaxTotalPixels)
        return std::nullopt;

    const QSize size(static_cast<int>(width), static_cast<int>(height));
    KeyedImageList list(size);
    for (quint32 i = 0; i < count; ++i) {
        quint32 keyLength = 0, pngLength = 0;
        QByteArrayView keyBytes, png;
        // keyLength is bounded before Take, and Take refuses a PNG length that runs past the end.
        if (!reader.U16(keyLength) || keyLength < 1 || keyLength > quint32(MaxKeyBytes)
            || !reader.Take(keyLength, keyBytes) || !reader.U32(pngLength)
            || !reader.Take(static_cast<qsizetype>(pngLength), png))
            return std::nullopt;
        // A key must be valid UTF-8: decoding and encoding again gives the same bytes.
        const QString key = QString::fromUtf8(keyBytes);
        if (key.toUtf8() != keyBytes)
            return std::nullopt;
        const QImage picture = PictureOf(png, size);
        // Add returns 0 for a repeated key, so a file that repeats a key is refused as a whole.
        if (picture.isNull() || list.Add(key, picture) == 0)
            return std::nullopt;
    }
    // Bytes after the last entry mark the file as damaged.
    if (reader.Remaining() != 0)
        return std::nullopt;
    return list;
}

} // namespace ImageListFile
