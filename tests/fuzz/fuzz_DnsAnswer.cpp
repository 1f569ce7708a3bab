// DNS responses come from the network: reading one never reaches past its end, and every
// address taken is a dotted quad of a record that fits in the message. Every name read, however
// it was compressed, keeps the limits of a name on the wire (labels of at most 63 bytes, 255 bytes
// in all) and is plain text.

#include "FuzzInput.h"

#include "core/DNSLookupAPI.h"

#include <QByteArray>

namespace {

// The wire size of a name in presentation form: each label's bytes (an escape "\DDD" or "\." is
// one byte) plus its length byte, plus the root label. Checks every label's length on the way.
void CheckName(const QString& name)
{
    FuzzInput::Require(!name.isEmpty(), "a name is never empty");
    if (name == QLatin1String("."))
        return;
    int wireBytes = 1;
    int label = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        FuzzInput::Require(c > 0x20 && c < 0x7F, "names are printable ASCII");
        if (c == u'.') {
            FuzzInput::Require(label > 0, "no empty label inside a name");
            wireBytes += 1 + label;
            label = 0;
            continue;
        }
        if (c == u'\\') {
            FuzzInput::Require(i + 1 < name.size(), "an escape has what it escapes");
            const bool digits = name[i + 1].isDigit();
            if (digits) {
                FuzzInput::Require(i + 3 < name.size() && name[i + 2].isDigit() && name[i + 3].isDigit()
                                       && name.mid(i + 1, 3).toInt() <= 255,
                                   "a numeric escape is three digits naming a byte");
                i += 3;
            } else {
                ++i;
            }
        }
        ++label;
        FuzzInput::Require(label <= DNSLookupAPI::MaxLabelBytes, "labels are at most 63 bytes");
    }
    FuzzInput::Require(label > 0, "no empty last label");
    wireBytes += 1 + label;
    FuzzInput::Require(wireBytes <= DNSLookupAPI::MaxNameBytes, "names are at most 255 bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto addresses = DNSLookupAPI::ParseARecords(message);
    const auto records = DNSLookupAPI::ParseResponseRecords(message);
    FuzzInput::Require(addresses.has_value() == records.has_value(), "both readers accept the same messages");
    if (addresses) {
        FuzzInput::Require(size >= 12, "a readable response has its header");
        const std::size_t answers = (std::size_t(data[6]) << 8) | data[7];
        FuzzInput::Require(std::size_t(addresses->size()) <= answers, "no more addresses than answers");
        // Each A record takes at least 15 bytes (pointer or root name, fixed fields, 4 data bytes).
        FuzzInput::Require(12 + std::size_t(addresses->size()) * 15 <= size, "every address fits in the message");
        for (const QString& address : *addresses) {
            const QStringList parts = address.split(QLatin1Char('.'));
            FuzzInput::Require(parts.size() == 4, "four parts");
            for (const QString& part : parts) {
                bool ok = false;
                const int value = part.toInt(&ok);
                FuzzInput::Require(ok && value >= 0 && value <= 255, "each part a byte");
            }
        }
    }
    if (records) {
        const std::size_t counted = ((std::size_t(data[6]) << 8) | data[7]) + ((std::size_t(data[8]) << 8) | data[9])
            + ((std::size_t(data[10]) << 8) | data[11]);
        FuzzInput::Require(std::size_t(records->size()) == counted, "one record per counted record");
        // Each record takes at least 11 bytes: a name of one byte or more and 10 bytes of fixed fields.
        FuzzInput::Require(12 + std::size_t(records->size()) * 11 <= size, "every record fits in the message");
        for (const DNSLookupAPI::ResourceRecord& record : *records) {
            CheckName(record.Name);
            if (record.Type == 12 || record.Type == 5 || record.Type == 2)
                CheckName(record.Data);
        }
    }
    return 0;
}
