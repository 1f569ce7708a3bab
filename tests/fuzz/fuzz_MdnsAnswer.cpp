// Answers to the reverse-name query come from whatever answers on port 5353. The names and
// addresses taken are few, plain text, about the asked address, and found only in messages the
// DNS reader accepts as a whole.

#include "FuzzInput.h"

#include "core/DNSLookupAPI.h"
#include "scanner/ReverseLookup.h"

#include <QByteArray>

namespace {

constexpr std::uint32_t Asked = 0xC6336417; // 198.51.100.23, the address of the seed answers

bool IsPresentationText(const QString& name)
{
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return !name.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto answer = ReverseLookup::ReadAnswer(message, Asked);
    const auto records = DNSLookupAPI::ParseResponseRecords(message);
    FuzzInput::Require(answer.has_value() == records.has_value(),
                       "answers are exactly the messages the reader accepts");
    if (!answer)
        return 0;
    FuzzInput::Require(answer->Names.size() <= ReverseLookup::MaxNames, "few names");
    FuzzInput::Require(answer->Addresses.size() <= ReverseLookup::MaxAddresses, "few addresses");
    const QString asked = ReverseLookup::ReverseName(Asked);
    for (const QString& name : answer->Names) {
        FuzzInput::Require(IsPresentationText(name), "names are plain text");
        bool found = false;
        for (const DNSLookupAPI::ResourceRecord& record : *records) {
            found = found
                || (record.Type == 12 && record.Data == name && record.Name.compare(asked, Qt::CaseInsensitive) == 0);
        }
        FuzzInput::Require(found, "every name is the target of a PTR record for the asked address");
    }
    for (const QString& address : answer->Addresses)
        FuzzInput::Require(address.split(QLatin1Char('.')).size() == 4, "addresses are dotted quads");
    FuzzInput::Require(answer->Addresses.isEmpty() || !answer->Names.isEmpty(), "addresses only of names found");
    return 0;
}
