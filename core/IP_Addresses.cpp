#include "core/IP_Addresses.h"

#include "core/Conversions.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

namespace IP_Addresses {
namespace {

constexpr qsizetype MinimumAddressLength = 7;   // "1.2.3.4"
constexpr qsizetype LongestSearchedText = 32767;

struct AddressBlock {
    std::uint32_t First;
    std::uint32_t Last;

    bool Holds(std::uint32_t address) const { return address >= First && address <= Last; }
};

constexpr AddressBlock PrivateBlocks[] = {
    {0x0A000000u, 0x0AFFFFFFu}, // 10.0.0.0 - 10.255.255.255
    {0xAC100000u, 0xAC1FFFFFu}, // 172.16.0.0 - 172.31.255.255
    {0xC0A80000u, 0xC0A8FFFFu}, // 192.168.0.0 - 192.168.255.255
};

constexpr AddressBlock LinkLocalBlock = {0xA9FE0000u, 0xA9FEFFFFu}; // 169.254.0.0 - 169.254.255.255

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

std::optional<std::uint32_t> ParseDottedQuad(QStringView text)
{
    std::uint32_t address = 0;
    int parts = 0;
    qsizetype position = 0;
    while (parts < 4) {
        // One part: one to three digits, no leading zero, at most 255.
        const qsizetype start = position;
        int octet = 0;
        while (position < text.size() && IsDigit(text[position]) && position - start < 3)
            octet = octet * 10 + (text[position++].unicode() - u'0');
        const qsizetype digits = position - start;
        if (digits == 0 || octet > 255 || (digits > 1 && text[start] == u'0'))
            return std::nullopt;
        address = (address << 8) | std::uint32_t(octet);
        ++parts;
        // Then a single dot before the next part, or the end of the text after the fourth.
        if (parts < 4) {
            if (position >= text.size() || text[position] != u'.')
                return std::nullopt;
            ++position;
        }
    }
    if (position != text.size())
        return std::nullopt;
    return address;
}

bool IsPrivateAddress(std::uint32_t address)
{
    return std::any_of(std::begin(PrivateBlocks), std::end(PrivateBlocks),
                       [address](const AddressBlock& block) { return block.Holds(address); });
}

bool IsLinkLocalAddress(std::uint32_t address)
{
    return LinkLocalBlock.Holds(address);
}

} // namespace IP_Addresses
