#include "ping/EchoPayloads.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Its bytes go out to the hosts swept: only a regular file of that very name is read. A link
    // in its place is not followed, and a FIFO or a device is not opened (looked at first) or not
    // waited on (opened non-blocking, then checked), so neither holds the sweep's set-up.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty() || ::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return PayloadTextFromBytes(file.read(MaxFileBytes));
}

} // namespace EchoPayloads
