// DNS responses come from the network: reading one never reaches past its end, and every
// address taken is a dotted quad of a record that fits in the message.

#include "FuzzInput.h"

#include "core/DNSLookupAPI.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto addresses = DNSLookupAPI::ParseARecords(message);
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
    return 0;
}
