#include "core/IP_Addresses.h"

#include "core/Conversions.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace IP_Addresses {
namespace {

constexpr qsizetype MinimumAddressLength = 7;   // "1.2.3.4"
constexpr qsizetype LongestSearchedText = 32767;

// The characters the classic parser's forms are made of: decimal, octal and hex digits, the "0x"
// prefix and the dots. Anything else (blanks, words, NULs) would be cut off or skipped by it.
bool IsAddressCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u'x'
        || u == u'X' || u == u'.';
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The octets held while scanning free text for an address; see FindIPInText.
class OctetWindow {
public:
    int Held() const { return Count; }
    void Clear() { Count = 0; }

    // Keeps the octet; with four held already the oldest one falls out.
    void Push(int octet)
    {
        if (Count < 4) {
            Octets[Count++] = octet;
            return;
        }
        for (int i = 0; i < 3; ++i)
            Octets[i] = Octets[i + 1];
        Octets[3] = octet;
    }

    QString Joined() const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(Octets[0]).arg(Octets[1]).arg(Octets[2]).arg(Octets[3]);
    }

private:
    std::array<int, 4> Octets{};
    int Count = 0;
};

} // namespace

bool IsValidIP(const QString& text)
{
    if (text.size() < MinimumAddressLength)
        return false;
    for (QChar c : text)
        if (!IsAddressCharacter(c))
            return false;
    const QByteArray ascii = text.toLatin1();
    return inet_addr(ascii.constData()) != INADDR_NONE;
}

QString IPPrefixOf(const QString& text, std::int16_t n)
{
    const qsizetype lastDot = text.lastIndexOf(u'.');
    if (lastDot < 0)
        return QString();
    const qsizetype length = (lastDot + 1) - std::abs(static_cast<int>(n));
    if (length <= 0)
        return QString();
    return text.left(length);
}

std::int32_t LastOctetOf(const QString& text)
{
    const QStringView tail = QStringView(text).mid(text.lastIndexOf(u'.') + 1);
    return Conv::ToInt32(Conv::Val(tail)).value_or(0);
}

QString FindIPInText(const QString& text)
{
    if (text.size() > LongestSearchedText)
        return QString();

    OctetWindow held;
    bool inNumber = false;
    int number = 0;       // value of the number being read, held at 256 once it is too big
    bool endedSince = false; // a number has ended since the last one began

    const auto endNumber = [&] {
        if (number <= 255)
            held.Push(number);
        endedSince = true;
        inNumber = false;
    };

    for (QChar c : text) {
        if (IsDigit(c)) {
            const int digit = c.unicode() - u'0';
            if (!inNumber) {
                inNumber = true;
                endedSince = false;
                number = digit;
            } else {
                number = std::min(number * 10 + digit, 256);
            }
            continue;
        }
        if (inNumber) {
            endNumber();
            continue;
        }
        // A second separator in a row: an address is complete here, or a partial one is broken.
        if (endedSince && held.Held() == 4)
            break;
        if (endedSince && held.Held() > 0)
            held.Clear();
    }
    if (inNumber)
        endNumber();

    return held.Held() == 4 ? held.Joined() : QString();
}

} // namespace IP_Addresses
