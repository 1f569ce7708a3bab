// Free text (clipboard contents) searched for an address: whatever it holds, the result is empty
// or a plain dotted quad that the other address routines read back the same way.

#include "FuzzInput.h"

#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

#include <QStringList>

#include <optional>

namespace {

void Check(const QString& text)
{
    const QString found = IP_Addresses::FindIPInText(text);
    if (found.isEmpty())
        return;
    // A result found in a text longer than 32767 characters fails the run.
    FuzzInput::Require(text.size() <= 32767, "long texts are not searched");

    const QStringList parts = found.split(u'.');
    FuzzInput::Require(parts.size() == 4, "four octets");
    std::int64_t number = 0;
    for (const QString& part : parts) {
        FuzzInput::Require(!part.isEmpty() && part.size() <= 3, "octet of 1 to 3 digits");
        FuzzInput::Require(part.size() == 1 || part[0] != u'0', "no leading zeros");
        int value = 0;
        for (QChar c : part) {
            FuzzInput::Require(c >= u'0' && c <= u'9', "decimal digits only");
            value = value * 10 + (c.unicode() - u'0');
        }
        FuzzInput::Require(value <= 255, "octet within 0 to 255");
        number = number * 256 + value;
    }
    FuzzInput::Require(IP_Addresses::IsValidIP(found) || found == QStringLiteral("255.255.255.255"),
                       "a found address is valid");
    FuzzInput::Require(IP_Range::IPToNumber(found) == number, "IPToNumber reads the octets back");
    FuzzInput::Require(IP_Addresses::ParseDottedQuad(found) == std::optional(std::uint32_t(number)),
                       "a found address is a strict dotted quad of the same value");
    FuzzInput::Require(IP_Addresses::FindIPInText(found) == found, "searching a found address finds it");
    FuzzInput::Require(IP_Addresses::LastOctetOf(found) == number % 256, "LastOctetOf reads the last octet");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same bytes are checked as UTF-8 and as Latin-1 text.
    Check(FuzzInput::AsUtf8(data, size));
    Check(FuzzInput::AsLatin1(data, size));
    return 0;
}
