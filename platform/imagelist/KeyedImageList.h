#pragma once
// A keyed image list: pictures of one fixed size, numbered from 1 in the order they were added,
// each under a text key unique within the list. Lookups by key are hash lookups, because the
// grids ask for icons while they paint.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;

class KeyedImageList {
public:
    explicit KeyedImageList(QSize pictureSize = QSize(16, 16));

    QSize PictureSize() const { return Size; }
    int Count() const { return static_cast<int>(Pictures.size()); }

    // Adds a picture under a new key and returns its 1-based position. A picture of another size
    // is scaled smoothly to the list's size. Returns 0 (nothing added) for an empty key, a key
    // the list already holds, or a null picture.
    int Add(const QString& key, const QImage& picture);
    void Clear();

    bool KeyExists(const QString& key) const { return Positions.contains(key); }
    // The 1-based position of a key; 0 when the list lacks it.
    int Position(const QString& key) const { return Positions.value(key, 0); }
    // The key at a 1-based position; empty when there is no such position.
    QString Key(int position) const;
    QList<QString> Keys() const { return KeysInOrder; }

    // The picture of a key or of a 1-based position; a null image when there is none.
    QImage Picture(const QString& key) const;
    QImage PictureAt(int position) const;

    // Draws the picture of a key with its top-left corner at `at`. False when the key is missing.
    bool Draw(QPainter& painter, QPoint at, const QString& key) const;

    // Replaces the whole list with the pictures and keys of an ".il" file. The file must hold
    // pictures of this list's size. A missing, unreadable or damaged file changes nothing and
    // returns false. Only a regular file up to ImageListFile::MaxFileBytes is read; a link, a FIFO,
    // a device, a larger file or one that cannot be read is reported to the activity log
    // (FileHelpers::ReportRefusal). Paths beginning with ":" name lists built into the executable.
    bool LoadFromFile(const QString& path);
    // Writes the list as an ".il" file (replacing it atomically). False when it could not.
    bool SaveToFile(const QString& path) const;

private:
    QSize Size;
    QList<QImage> Pictures;
    QList<QString> KeysInOrder;
    QHash<QString, int> Positions;
};
