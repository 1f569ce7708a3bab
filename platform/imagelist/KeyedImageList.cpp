/*
 * Keeps pictures of one size in the order they were added, with Pictures and KeysInOrder as
 * parallel lists and Positions mapping each key to its 1-based position. Add and Clear keep all
 * three in step. Loading decodes a whole file into a separate list and takes it only when its
 * picture size matches. Saving encodes through ImageListFile and writes through QSaveFile.
 */
#include "platform/imagelist/KeyedImageList.h"

#include "core/FileHelpers.h"
#include "core/SafeFile.h"
#include "platform/imagelist/ImageListFile.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>

KeyedImageList::KeyedImageList(QSize pictureSize)
    : Size(pictureSize)
{
}

int KeyedImageList::Add(const QString& key, const QImage& picture)
{
    if (key.isEmpty() || picture.isNull() || Positions.contains(key))
        return 0;
    // Every stored picture shares one format; a 32x32 picture added to a 16x16 list is scaled
    // down, with its aspect ignored.
    QImage stored = picture.convertToFormat(QImage::Format_ARGB32);
    if (stored.size() != Size)
        stored = stored.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Pictures.append(stored);
    KeysInOrder.append(key);
    // The new count is the new position: the first picture added gets 1.
    const int position = static_cast<int>(Pictures.size());
    Positions.insert(key, position);
    return position;
}

void KeyedImageList::Clear()
{
    Pictures.clear();
    KeysInOrder.clear();
    Positions.clear();
}

QString KeyedImageList::Key(int position) const
{
    // Zero, negative or too-large positions give an empty key; 0 is the value Position returns for
    // a missing key.
    if (position < 1 || position > Count())
        return {};
    return KeysInOrder.at(position - 1);
}

QImage KeyedImageList::Picture(const QString& key) const
{
    // A missing key gives position 0, which PictureAt turns into a null image.
    return PictureAt(Position(key));
}

QImage KeyedImageList::PictureAt(int position) const
{
    if (position < 1 || position > Count())
        return {};
    return Pictures.at(position - 1);
}

bool KeyedImageList::Draw(QPainter& painter, QPoint at, const QString& key) const
{
    const int position = Position(key);
    if (position == 0)
        return false;
    // The position is in range, because Positions holds only keys that Add stored.
    painter.drawImage(at, Pictures.at(position - 1));
    return true;
}

bool KeyedImageList::LoadFromFile(const QString& path)
{
    // A real list file is a few hundred kilobytes; anything that could not be one is refused
    // before it is read into memory.
    QByteArray bytes;
    if (path.startsWith(u':')) {
        // A list built into the executable.
        QFile file(path);
        // A resource file is also bounded by size before readAll.
        if (!file.open(QIODevice::ReadOnly) || file.size() > ImageListFile::MaxFileBytes)
            return false;
        bytes = file.readAll();
    } else {
        SafeFile::Result read = SafeFile::Read(path, ImageListFile::MaxFileBytes);
        // Only refusals and failures are reported; any other outcome that is not Ok still returns
        // false just below.
        if (read.Status == SafeFile::Outcome::Refused || read.Status == SafeFile::Outcome::Failed)
            FileHelpers::ReportRefusal(path, QStringLiteral("read"), read.Reason);
        if (!read.Ok())
            return false;
        bytes = std::move(read.Bytes);
    }
    std::optional<KeyedImageList> loaded = ImageListFile::Decode(bytes);
    // A file of another picture size is refused, so a 16x16 list stays unchanged when given a
    // 32x32 file.
    if (!loaded || loaded->PictureSize() != Size)
        return false;
    *this = std::move(*loaded);
    return true;
}

bool KeyedImageList::SaveToFile(const QString& path) const
{
    const QByteArray bytes = ImageListFile::Encode(*this);
    // Empty bytes mean Encode refused the list, so no file is opened.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returning without commit leaves any existing file untouched, because QSaveFile discards its
    // unfinished write.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
