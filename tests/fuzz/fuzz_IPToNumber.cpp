// Address texts typed or imported by the user turned into numbers, counts and verdicts: any text
// gives a number in the IPv4 range, and only texts of the parser's characters are valid. A strict
// dotted quad is exactly the canonical form of its address, the form inet_pton takes.

#include "FuzzInput.h"

#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

#include <arpa/inet.h>
#include <optional>

namespace {

bool OnlyAddressCharacters(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')
            || u == u'x' || u == u'X' || u == u'.';
        if (!allowed)
            return false;
    }
    return true;
}

void Check(const QString& text, const QString& other)
{
    const std::int64_t number = IP_Range::IPToNumber(text);
    FuzzInput::Require(number >= 0 && number <= 4294967295LL, "number within the IPv4 range");
    FuzzInput::Require(IP_Range::IPRangeCount(text, text) == 1, "a range of one address");
    FuzzInput::Require(IP_Range::IPRangeCount(text, other) == IP_Range::IPToNumber(other) - number + 1,
                       "count is end minus start plus one");

    const bool valid = IP_Addresses::IsValidIP(text);
    if (valid) {
        FuzzInput::Require(text.size() >= 7, "valid addresses have 7 characters or more");
        FuzzInput::Require(OnlyAddressCharacters(text), "valid addresses hold only the parser's characters");
        FuzzInput::Require(text != QStringLiteral("255.255.255.255"), "the failure value is refused");
    }
    FuzzInput::Require(!IP_Range::IsPrivateIP(text) || valid, "only valid addresses are private");

    const auto strict = IP_Addresses::ParseDottedQuad(text);
    if (strict) {
        const std::uint32_t a = *strict;
        const QString canonical =
            QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
        FuzzInput::Require(text == canonical, "a strict dotted quad is the canonical form of its address");
        FuzzInput::Require(IP_Range::IsPrivateIP(text) == IP_Addresses::IsPrivateAddress(a),
                           "both private tests agree on strict dotted quads");
    }
    // inet_pton reads a NUL-terminated text; one with a NUL inside is not comparable.
    const QByteArray latin1 = text.toLatin1();
    if (QString::fromLatin1(latin1) == text && !latin1.contains('\0')) {
        in_addr address{};
        const bool taken = inet_pton(AF_INET, latin1.constData(), &address) == 1;
        FuzzInput::Require(taken == strict.has_value(), "inet_pton and the strict parser agree");
        FuzzInput::Require(!taken || ntohl(address.s_addr) == *strict,
                           "inet_pton and the strict parser read one address");
    }

    const QString prefix = IP_Addresses::IPPrefixOf(text, 0);
    FuzzInput::Require(prefix.isEmpty() || (prefix.endsWith(u'.') && text.startsWith(prefix)),
                       "the prefix is the text up to its last dot");
    (void)IP_Addresses::LastOctetOf(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The second half of the input is the other end of a range.
    const std::size_t half = size / 2;
    Check(FuzzInput::AsUtf8(data, size), FuzzInput::AsUtf8(data + half, size - half));
    Check(FuzzInput::AsLatin1(data, size), FuzzInput::AsLatin1(data + half, size - half));
    return 0;
}
