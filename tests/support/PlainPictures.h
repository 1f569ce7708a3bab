#pragma once
// Fills a keyed image list with plain pictures of the list's own size, one per key, in the order
// given, so a test can tell icons apart by position (and, with different colours, by pixel).

#include <QColor>
#include <QImage>
#include <QString>
#include <initializer_list>

template <class List>
void AddPlainPictures(List& list, std::initializer_list<const char*> keys, QColor color = Qt::gray)
{
    QImage picture(list.PictureSize(), QImage::Format_ARGB32);
    picture.fill(color);
    for (const char* key : keys)
        list.Add(QString::fromLatin1(key), picture);
}
