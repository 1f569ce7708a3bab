#include "ping/EchoPayloads.h"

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

} // namespace EchoPayloads
