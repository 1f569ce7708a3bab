#pragma once
// The data the sweep's echoes carry. First-pass echoes carry 32 NUL bytes; silent hosts are asked
// again with 64, 32 and 64 bytes of "*" (a changed size gets past devices that drop repeats of one
// packet); answering hosts are measured again with a slice of the payload text, so the reply shows
// how the path copes with data that does not compress.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace EchoPayloads {

inline constexpr int FirstPassSize = 32;
inline constexpr int LongRePingSize = 64;
// The largest payload an echo of the sweep carries.
inline constexpr int MaxSize = 65500;

// `FirstPassPayload`.
QByteArray FirstPassPayload();

// The size of a silent host's next re-ping, from the size its last echo carried: 64 after 32,
// 32 after anything else.
int NextRePingSize(int lastSize);
// `size` characters "*" (0 to MaxSize).
QByteArray RePingPayload(int size);

// Exactly `size` bytes (0 to MaxSize) of `payloadText`, starting at the 1-based `start` and going
// on from its beginning when the end is reached. Without payload text the bytes are "*".
QByteArray RemeasurePayload(const QByteArray& payloadText, int size, std::int64_t start);

// The payload text re-measures take their slices from: the file's bytes (at most MaxFileBytes,
// followed by one 0 byte) as a raw deflate stream at level 9, twice over, so the data does not
// compress on the way. Empty when the file cannot be read, or is no regular file of that very
// name (a link, a FIFO, a device).
inline constexpr qint64 MaxFileBytes = 1 << 20;
QByteArray PayloadTextFromFile(const QString& path);
QByteArray PayloadTextFromBytes(const QByteArray& bytes);

} // namespace EchoPayloads
