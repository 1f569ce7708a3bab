#include "ping/EchoPayloads.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace EchoPayloads {

namespace {

int Bounded(int size)
{
    return std::clamp(size, 0, MaxSize);
}

} // namespace

QByteArray FirstPassPayload()
{
    return QByteArray(FirstPassSize, '\0');
}

int NextRePingSize(int lastSize)
{
    return lastSize == FirstPassSize ? LongRePingSize : FirstPassSize;
}

QByteArray RePingPayload(int size)
{
    return QByteArray(Bounded(size), '*');
}

QByteArray RemeasurePayload(const QByteArray& payloadText, int size, std::int64_t start)
{
    const int wanted = Bounded(size);
    if (payloadText.isEmpty())
        return RePingPayload(wanted);
    const std::int64_t length = payloadText.size();
    // A start outside the text (a text shorter than the size asked for gives an empty range to
    // draw it from) wraps into it.
    std::int64_t at = ((start - 1) % length + length) % length;
    QByteArray payload;
    payload.reserve(wanted);
    while (payload.size() < wanted) {
        const std::int64_t take = std::min<std::int64_t>(length - at, wanted - payload.size());
        payload.append(payloadText.constData() + at, static_cast<qsizetype>(take));
        at = 0;
    }
    return payload;
}

QByteArray PayloadTextFromBytes(const QByteArray& bytes)
{
    QByteArray input = bytes;
    input.append('\0');
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray output(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(input.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto produced = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    output.truncate(produced);
    return output + output;
}

QByteArray PayloadTextFromFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return PayloadTextFromBytes(file.read(MaxFileBytes));
}

} // namespace EchoPayloads
