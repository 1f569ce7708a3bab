/*
 * Parses MAC text in its accepted spellings into six bytes and rebuilds it through BytesToText, so
 * every accepted input comes out in the one dash-separated upper-case form.
 */
#include "ping/MACText.h"

#include "core/TextHelpers.h"
#include "platform/netinfo/NeighbourTable.h"

#include <array>

namespace MACText {

QString BytesToText(std::span<const std::uint8_t> bytes)
{
    return NeighbourTable::HardwareText(bytes);
}

QString Normalise(QStringView text)
{
    std::array<std::uint8_t, 6> bytes{};
    // Twelve bare digits: byte i is made from digits 2i and 2i+1.
    if (text.size() == 12) {
        for (int i = 0; i < 6; ++i) {
            const int high = TextHelpers::HexDigitValue(text[2 * i]);
            const int low = TextHelpers::HexDigitValue(text[2 * i + 1]);
            if (high < 0 || low < 0)
                return {};
            bytes[std::size_t(i)] = std::uint8_t(high * 16 + low);
        }
        return BytesToText(bytes);
    }
    if (text.size() != TextLength)
        return {};
    // The first separator decides the kind. Every later one, at positions 5, 8, 11 and 14, must
    // match it, so a text mixing "-" and ":" is refused.
    const QChar separator = text[2];
    if (separator != u'-' && separator != u':')
        return {};
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && text[3 * i - 1] != separator)
            return {};
        const int high = TextHelpers::HexDigitValue(text[3 * i]);
        const int low = TextHelpers::HexDigitValue(text[3 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes[std::size_t(i)] = std::uint8_t(high * 16 + low);
    }
    return BytesToText(bytes);
}

bool IsHostAddress(const QString& normalised)
{
    // The length check also rejects the empty text that Normalise returns for bad input.
    return normalised.size() == TextLength && normalised != QLatin1String("00-00-00-00-00-00")
        && normalised != QLatin1String("FF-FF-FF-FF-FF-FF");
}

} // namespace MACText
