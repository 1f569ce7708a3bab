/*
 * Converts between hardware addresses of ByteCount bytes and their text. BytesToText writes
 * uppercase hex pairs joined by "-". Parse accepts only the bare form or a form with one
 * consistent separator. ParseLoose accepts separators anywhere. Normalise runs Parse and then
 * BytesToText, so every strict spelling maps to one form, which IsHostAddress then tests.
 */
#include "core/MACText.h"

#include "core/TextHelpers.h"

namespace MACText {

namespace {

constexpr int BareTextLength = 2 * ByteCount;

bool IsLooseSeparator(QChar c)
{
    return c == u':' || c == u'-' || c == u'.' || c == u' ';
}

} // namespace

QString BytesToText(std::span<const std::uint8_t> bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(int(bytes.size()) * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('-');
        // High nibble first, then the low one: 0x0A gives "0A".
        text += QLatin1Char(Digits[bytes[i] >> 4]);
        text += QLatin1Char(Digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<Bytes> Parse(QStringView text)
{
    // The first digit of each byte: every second character of the bare form, every third of the
    // separated one, whose separators must all be the first one.
    int step = 0;
    if (text.size() == BareTextLength) {
        // In the bare form byte i starts at index 2 * i.
        step = 2;
    } else if (text.size() == TextLength && (text[2] == u'-' || text[2] == u':')) {
        step = 3;
        for (int i = 1; i < ByteCount; ++i)
            if (text[3 * i - 1] != text[2])
                return std::nullopt;
    } else {
        return std::nullopt;
    }
    Bytes bytes{};
    for (int i = 0; i < ByteCount; ++i) {
        const int high = TextHelpers::HexDigitValue(text[step * i]);
        const int low = TextHelpers::HexDigitValue(text[step * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[std::size_t(i)] = std::uint8_t(high * 16 + low);
    }
    return bytes;
}

std::optional<Bytes> ParseLoose(QStringView text)
{
    Bytes bytes{};
    int digits = 0;
    for (QChar c : text.trimmed()) {
        const int value = TextHelpers::HexDigitValue(c);
        if (value < 0) {
            if (!IsLooseSeparator(c))
                return std::nullopt;
            continue;
        }
        // Refuses once more hex digits appear than the bytes can hold, before anything is written
        // past the end.
        if (digits == BareTextLength)
            return std::nullopt;
        std::uint8_t& byte = bytes[std::size_t(digits / 2)];
        // Two digits fill each byte: "a" then "b" give 0x0A and then 0xAB.
        byte = std::uint8_t(byte * 16 + value);
        ++digits;
    }
    // Too few digits are refused; an odd count lands here as well.
    if (digits != BareTextLength)
        return std::nullopt;
    return bytes;
}

QString Normalise(QStringView text)
{
    const std::optional<Bytes> bytes = Parse(text);
    return bytes ? BytesToText(*bytes) : QString();
}

bool IsHostAddress(const QString& normalised)
{
    // Excludes the NoAddress text and the all-ones broadcast address; the input must already be
    // normalised, since the comparisons are exact.
    return normalised.size() == TextLength && normalised != QLatin1String(NoAddress)
        && normalised != QLatin1String("FF-FF-FF-FF-FF-FF");
}

} // namespace MACText
