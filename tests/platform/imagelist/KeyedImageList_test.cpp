// The keyed image list: positions in load order, exact key lookups, drawing by key, and the ".il"
// file with what a missing or damaged file leaves behind.

#include "core/ActivityLogger.h"
#include "core/FileHelpers.h"
#include "platform/imagelist/ImageListFile.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/HostileFiles.h"
#include "support/RecordingLog.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a picture of one colour, 16 by 16 unless told otherwise, so tests can compare single
// pixels exactly; Format_ARGB32 keeps the alpha given in the colour.
QImage Solid(QColor colour, QSize size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Keys as the program spells them: blanks, dots, hyphens, a slash, question marks.
const QStringList OddKeys = {"Mobile Phone16", "Raspberry Pi", "XP x64", "Win8.1", "DiskFloppy2-16",
                             "Windows?", "Win2012/8_38x16", "IEEE Registration Authority16", "Grüße"};

// Adds each of OddKeys in order, each in its own colour. Shade starts at 10 and steps by 20, so
// the ninth key gets red 170 and green 85. Alpha 200 makes every picture partly transparent, so a
// round trip must keep alpha as well as colour.
KeyedImageList ListOfOddKeys()
{
    KeyedImageList list(QSize(16, 16));
    int shade = 10;
    for (const QString& key : OddKeys) {
        list.Add(key, Solid(QColor(shade, 255 - shade, 128, 200)));
        shade += 20;
    }
    return list;
}

// Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void. A
// failed open records a failure and returns empty bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Being void, this may ASSERT, but a failed assertion returns only from WriteAll. The calling test
// goes on with whatever was written.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(KeyedImageList, PositionsFollowLoadOrderAndKeysAreExact)
{
    KeyedImageList list = ListOfOddKeys();
    ASSERT_EQ(list.Count(), OddKeys.size());
    for (int i = 0; i < OddKeys.size(); ++i) {
        // Positions are 1-based: the first key loaded is at 1, which leaves 0 free to mean "no
        // such key", as the near misses below expect.
        EXPECT_EQ(list.Position(OddKeys[i]), i + 1) << OddKeys[i].toStdString();
        EXPECT_EQ(list.Key(i + 1), OddKeys[i]);
        EXPECT_TRUE(list.KeyExists(OddKeys[i]));
    }
    // Near misses are other keys: case, blanks and the "16" suffix all count.
    for (const char* miss : {"mobile phone16", "Mobile Phone", "MobilePhone16", "Windows", "Win8.1 ", ""}) {
        EXPECT_EQ(list.Position(QString::fromUtf8(miss)), 0) << miss;
        EXPECT_FALSE(list.KeyExists(QString::fromUtf8(miss))) << miss;
        EXPECT_TRUE(list.Picture(QString::fromUtf8(miss)).isNull()) << miss;
    }
    // 0 and Count() + 1 lie just outside the range 1..Count. Both give an empty key rather than
    // failing.
    EXPECT_TRUE(list.Key(0).isEmpty());
    EXPECT_TRUE(list.Key(list.Count() + 1).isEmpty());
    EXPECT_TRUE(list.PictureAt(0).isNull());
}

TEST(KeyedImageList, AddRefusesDuplicatesEmptyKeysAndNullPicturesAndScalesOtherSizes)
{
    KeyedImageList list(QSize(16, 16));
    // A refused Add (duplicate key, empty key, null picture) returns 0 and takes no position, so
    // the next accepted key gets 2, not 5.
    EXPECT_EQ(list.Add("Blank16", Solid(Qt::transparent)), 1);
    EXPECT_EQ(list.Add("Blank16", Solid(Qt::red)), 0);
    EXPECT_EQ(list.Add("", Solid(Qt::red)), 0);
    EXPECT_EQ(list.Add("Null16", QImage()), 0);
    // Two keys may carry the same picture; they keep two positions.
    EXPECT_EQ(list.Add("Blank16_2", Solid(Qt::transparent)), 2);
    EXPECT_EQ(list.Picture("Blank16"), list.Picture("Blank16_2"));
    // A 32 by 32 picture in a 16 by 16 list is scaled to the list's size. A solid blue stays blue
    // at the centre (8, 8) whatever filter the scaling uses.
    EXPECT_EQ(list.Add("Big", Solid(Qt::blue, QSize(32, 32))), 3);
    EXPECT_EQ(list.Picture("Big").size(), QSize(16, 16));
    EXPECT_EQ(list.Picture("Big").pixelColor(8, 8), QColor(Qt::blue));
    // Alpha 0 survives Add, so transparent pictures stay transparent.
    EXPECT_EQ(list.Picture("Blank16").pixelColor(3, 3).alpha(), 0);

    // After Clear, positions start again at 1 and earlier keys may be added anew.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.KeyExists("Blank16"));
    EXPECT_EQ(list.Add("Blank16", Solid(Qt::green)), 1);
}

TEST(KeyedImageList, DrawPutsTheKeysPictureAtThePoint)
{
    KeyedImageList list(QSize(9, 17));
    list.Add("HTTP9x17", Solid(Qt::green, QSize(9, 17)));
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    EXPECT_TRUE(list.Draw(painter, QPoint(10, 5), "HTTP9x17"));
    EXPECT_FALSE(list.Draw(painter, QPoint(0, 0), "HTTPS9x17"));
    painter.end();
    // The 9 by 17 picture drawn at (10, 5) covers x 10..18 and y 5..21. (18, 21) is its last
    // pixel; (19, 21) and (10, 22) are the first pixels just past it. The failed Draw of an
    // unknown key at (0, 0) leaves that pixel white.
    EXPECT_EQ(canvas.pixelColor(10, 5), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(18, 21), QColor(Qt::green));
    EXPECT_EQ(canvas.pixelColor(19, 21), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(10, 22), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white));
}

TEST(KeyedImageListFile, RoundTripKeepsKeysOrderAndPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("IL16.il");
    KeyedImageList written = ListOfOddKeys();
    // A picture with per-pixel alpha and detail, not only flat colour.
    QImage detailed = Solid(Qt::transparent);
    // Each pixel differs, and alpha is (x * y) % 256, so alpha ranges from 0 up to 225 at (15,
    // 15). A format that dropped or premultiplied alpha would show in the comparison below.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            detailed.setPixelColor(x, y, QColor(x * 16, y * 16, (x + y) * 8, (x * y) % 256));
    written.Add("Detailed", detailed);
    ASSERT_TRUE(written.SaveToFile(path));

    KeyedImageList read(QSize(16, 16));
    ASSERT_TRUE(read.LoadFromFile(path));
    ASSERT_EQ(read.Keys(), written.Keys());
    // QImage equality compares size, format and pixels, so each position must come back with the
    // same picture.
    for (int position = 1; position <= written.Count(); ++position)
        EXPECT_EQ(read.PictureAt(position), written.PictureAt(position)) << position;

    // Writing the same list twice gives the same bytes, so the build can tell nothing changed.
    const QString again = dir.filePath("again.il");
    ASSERT_TRUE(read.SaveToFile(again));
    EXPECT_EQ(ReadAll(again), ReadAll(path));

    // A list of another picture size refuses the file and keeps what it had.
    KeyedImageList bigger(QSize(32, 32));
    bigger.Add("HandCur32", Solid(Qt::black, QSize(32, 32)));
    // A 32 by 32 list refuses a file of 16 by 16 pictures, and its own entry survives the refusal.
    EXPECT_FALSE(bigger.LoadFromFile(path));
    EXPECT_EQ(bigger.Keys(), QStringList{"HandCur32"});
}

TEST(KeyedImageListFile, MissingFileLeavesTheListAsItWas)
{
    QTemporaryDir dir;
    KeyedImageList empty(QSize(16, 16));
    // A missing file is a failed load that changes nothing: the empty list stays empty.
    EXPECT_FALSE(empty.LoadFromFile(dir.filePath("IL16.il")));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.Position("Radar16"), 0);

    // The 32-pixel list keeps its built-in hand cursor when its file is absent.
    KeyedImageList withBuiltIns(QSize(32, 32));
    withBuiltIns.Add("HandCur32", Solid(Qt::black, QSize(32, 32)));
    EXPECT_FALSE(withBuiltIns.LoadFromFile(dir.filePath("IL32.il")));
    EXPECT_EQ(withBuiltIns.Position("HandCur32"), 1);
}

TEST(KeyedImageListFile, SuccessfulLoadReplacesTheWholeList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("IL32.il");
    KeyedImageList fromFile(QSize(32, 32));
    fromFile.Add("Radar32", Solid(Qt::green, QSize(32, 32)));
    ASSERT_TRUE(fromFile.SaveToFile(path));

    KeyedImageList list(QSize(32, 32));
    list.Add("HandCur32", Solid(Qt::black, QSize(32, 32)));
    ASSERT_TRUE(list.LoadFromFile(path));
    EXPECT_EQ(list.Keys(), QStringList{"Radar32"});
}

TEST(KeyedImageListFile, DamagedFilesAreRefusedWhole)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.il");
    KeyedImageList source = ListOfOddKeys();
    ASSERT_TRUE(source.SaveToFile(good));
    const QByteArray bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 100);

    // Returns a copy with bytes overwritten at the offset. The length is kept, so each case
    // changes only the bytes it names.
    auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray copy = bytes;
        copy.replace(at, with.size(), with);
        return copy;
    };
    // Offsets into the header: 8 version, 10 width, 12 height, 14 count, 18 first key length.
    struct Case {
        const char* what;
        QByteArray file;
    };
    // The first key, "Mobile Phone16", is 14 UTF-8 bytes starting at 20, after its two-byte length
    // at 18. A four-byte picture length follows it, so its PNG signature starts at 20 + 14 + 4 =
    // 38. A count of 8 or 10 against 9 stored pictures leaves bytes over or runs out.
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"header only, cut", bytes.left(12)},
        {"cut inside the first key", bytes.left(21)},
        {"cut inside a picture", bytes.left(bytes.size() / 2)},
        {"last byte missing", bytes.left(bytes.size() - 1)},
        {"a byte after the end", bytes + QByteArray(1, '\0')},
        {"wrong magic", patched(0, "QVIM")},
        {"text-mode line endings", patched(4, "\n")},
        {"future version", patched(8, QByteArray("\x02\x00", 2))},
        {"zero width", patched(10, QByteArray("\x00\x00", 2))},
        {"huge height", patched(12, QByteArray("\xFF\xFF", 2))},
        {"count larger than the file", patched(14, QByteArray("\xFF\xFF\x00\x00", 4))},
        {"one picture fewer than stored", patched(14, QByteArray(1, char(OddKeys.size() - 1)))},
        {"one picture more than stored", patched(14, QByteArray(1, char(OddKeys.size() + 1)))},
        {"zero-length key", patched(18, QByteArray("\x00\x00", 2))},
        {"key length past the end", patched(18, QByteArray("\xFF\x7F", 2))},
        {"key not UTF-8", patched(20, QByteArray("\xC3\x28", 2))},
        {"PNG signature broken", patched(20 + OddKeys[0].toUtf8().size() + 4, "XPNG")},
    };
    // Each damaged file is checked twice: by Decode directly, and through LoadFromFile, which must
    // also leave a fresh list empty.
    for (const Case& c : cases) {
        EXPECT_FALSE(ImageListFile::Decode(c.file).has_value()) << c.what;
        const QString path = dir.filePath("damaged.il");
        WriteAll(path, c.file);
        KeyedImageList list(QSize(16, 16));
        EXPECT_FALSE(list.LoadFromFile(path)) << c.what;
        EXPECT_EQ(list.Count(), 0) << c.what;
    }
}

TEST(KeyedImageListFile, DuplicateKeysAndWrongPictureSizesAreDamage)
{
    // Hand-made files: the writer never produces these, a damaged or forged file might.
    auto fileOf = [](QSize declared, const QList<QPair<QByteArray, QImage>>& entries) {
        // Writes the format by hand: magic, version 1, declared width and height, entry count,
        // then for each entry the key length, key bytes, PNG length and PNG. u16 writes the low
        // byte first.
        QByteArray out(ImageListFile::Magic, sizeof ImageListFile::Magic);
        auto u16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
        // A 32-bit value is written as two 16-bit halves, the low half first, so the whole value
        // is little-endian.
        auto u32 = [&](qsizetype v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); };
        u16(1);
        u16(declared.width());
        u16(declared.height());
        u32(entries.size());
        for (const auto& [key, picture] : entries) {
            KeyedImageList one(picture.size());
            one.Add("x", picture);
            const QByteArray single = ImageListFile::Encode(one);
            // In a one-entry file the header takes 18 bytes, the key "x" takes 2 + 1, and the PNG
            // length takes 4. Its PNG therefore starts at byte 25.
            const QByteArray png = single.mid(18 + 2 + 1 + 4);
            u16(int(key.size()));
            out.append(key);
            u32(png.size());
            out.append(png);
        }
        return out;
    };
    const QSize s16(16, 16);
    // Distinct keys of the declared size decode, so the refusals below come from the duplicate or
    // the size alone.
    ASSERT_TRUE(ImageListFile::Decode(fileOf(s16, {{"A", Solid(Qt::red)}, {"B", Solid(Qt::blue)}})).has_value());
    EXPECT_FALSE(ImageListFile::Decode(fileOf(s16, {{"A", Solid(Qt::red)}, {"A", Solid(Qt::blue)}})).has_value());
    EXPECT_FALSE(ImageListFile::Decode(fileOf(s16, {{"A", Solid(Qt::red, QSize(16, 17))}})).has_value());
    EXPECT_FALSE(ImageListFile::Decode(fileOf(s16, {{"A", Solid(Qt::red, QSize(4000, 4000))}})).has_value());

    // Small files may unpack to huge pictures: the pixels of all pictures together are bounded.
    const QSize big(1024, 1024);
    const QImage bigPicture = Solid(Qt::red, big);
    QList<QPair<QByteArray, QImage>> withinBound, pastBound;
    for (int i = 0; i < 5; ++i) {
        const QByteArray key = QByteArray("K") + QByteArray::number(i);
        if (i < 4)
            withinBound.append({key, bigPicture});
        pastBound.append({key, bigPicture});
    }
    const QByteArray small = fileOf(big, pastBound);
    EXPECT_LT(small.size(), 100 * 1024);
    EXPECT_TRUE(ImageListFile::Decode(fileOf(big, withinBound)).has_value());
    EXPECT_FALSE(ImageListFile::Decode(small).has_value());
}

TEST(KeyedImageListFile, WriterRefusesWhatTheFormatCannotHold)
{
    KeyedImageList longKey(QSize(16, 16));
    // MaxKeyBytes + 1 ASCII characters are MaxKeyBytes + 1 UTF-8 bytes, one past the limit. Encode
    // signals the refusal with empty bytes.
    longKey.Add(QString(ImageListFile::MaxKeyBytes + 1, QChar('k')), Solid(Qt::red));
    EXPECT_TRUE(ImageListFile::Encode(longKey).isEmpty());

    // A 0 by 0 picture size cannot be written, so Encode refuses it the same way.
    KeyedImageList noSize(QSize(0, 0));
    EXPECT_TRUE(ImageListFile::Encode(noSize).isEmpty());

    // A list with no pictures still encodes its header, and Decode gives back its 6 by 6 size with
    // Count 0.
    KeyedImageList emptyList(QSize(6, 6));
    const auto decoded = ImageListFile::Decode(ImageListFile::Encode(emptyList));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Count(), 0);
    EXPECT_EQ(decoded->PictureSize(), QSize(6, 6));
}

// A link (even to a good list), a FIFO, a device or a file past the size limit in a list file's
// place: nothing is read through it or waited on, the list keeps what it had, and the activity log
// says why.
TEST(KeyedImageListFile, OnlyARegularFileWithinTheLimitIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath("outside");
    const QString path = dir.filePath("IL16.il");
    // Make returns why a kind cannot be made here (non-empty), and that kind is skipped. Each kind
    // that is made must fail the load without changing the list.
    for (const HostileFiles::Kind kind : HostileFiles::AllKinds) {
        const char* what = HostileFiles::NameOf(kind);
        if (!HostileFiles::Make(kind, path, outside).isEmpty())
            continue;
        RecordingLog log;
        KeyedImageList list(QSize(16, 16));
        list.Add("Kept16", Solid(Qt::red));
        EXPECT_FALSE(list.LoadFromFile(path)) << what;
        EXPECT_EQ(list.Keys(), QStringList{"Kept16"}) << what;
        // Exactly one log line per refusal, starting with the path and "not read: it is ".
        ASSERT_EQ(log.Lines.size(), 1) << what;
        EXPECT_TRUE(log.Lines.first().startsWith(path + " not read: it is ")) << what << ": "
                                                                               << log.Lines.first().toStdString();
        // Changed returns an empty string only when nothing at the path or outside it was altered
        // by the attempt.
        EXPECT_EQ(HostileFiles::Changed(kind, path, outside), QString()) << what;
        HostileFiles::Remove(path);
    }

    // A link to a list that would load is refused all the same.
    const QString good = dir.filePath("outside/good.il");
    ASSERT_TRUE(ListOfOddKeys().SaveToFile(good));
    // The link points at a file that loads directly (see the last line), so the refusal comes from
    // the link alone.
    ASSERT_TRUE(QFile::link(good, path));
    RecordingLog log;
    KeyedImageList list(QSize(16, 16));
    EXPECT_FALSE(list.LoadFromFile(path));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(log.Lines.size(), 1);
    KeyedImageList direct(QSize(16, 16));
    EXPECT_TRUE(direct.LoadFromFile(good));
}
