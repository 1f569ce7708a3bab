#pragma once
// The ".il" file: one keyed image list with its picture size, keys and pictures, in load order.
//
// Layout (all integers little-endian):
//   8 bytes   magic "QVIL\r\n\x1A\n" (the line-ending bytes catch a file mangled as text)
//   u16       format version, 1
//   u16, u16  picture width and height, 1 to MaxSide pixels
//   u32       number of pictures, at most MaxPictures, with at most MaxTotalPixels in all
//   then for each picture, in list order:
//     u16       key length in bytes, 1 to MaxKeyBytes
//     bytes     the key, UTF-8
//     u32       PNG length in bytes
//     bytes     the picture as a PNG of exactly the picture size
// Nothing may follow the last picture. A file that breaks any of these rules is damaged as a
// whole: Decode gives nothing, so a list never holds half a file.

#include "platform/imagelist/KeyedImageList.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ImageListFile {

inline constexpr char Magic[8] = {'Q', 'V', 'I', 'L', '\r', '\n', '\x1A', '\n'};
inline constexpr int Version = 1;
inline constexpr int MaxSide = 1024;
inline constexpr int MaxPictures = 4096;
inline constexpr int MaxKeyBytes = 256;
// All pictures of a file together: the real lists hold well under 100,000 pixels; the bound keeps
// a forged file of tiny PNGs that each unpack to a large picture from exhausting memory.
inline constexpr qint64 MaxTotalPixels = 4 * 1024 * 1024;
inline constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// The file bytes of a list; empty when the list cannot be written in this format (no size, too
// many pictures, a key too long).
QByteArray Encode(const KeyedImageList& list);

// The list a file holds, with the file's picture size; nothing when the bytes are not a whole,
// valid list file.
std::optional<KeyedImageList> Decode(QByteArrayView bytes);

} // namespace ImageListFile
