// The discovery record's builders: the facts the row routine and the scanner read, for every kind
// of host the local sweep hands over.

#include "core/DiscoveryRecord.h"

#include <gtest/gtest.h>

namespace {

using R = DiscoveryRecord;

// One fixed found time is passed to every builder call, so the expected records can compare
// FoundDate exactly.
const OleDate FoundAt(46000.5);

// A host that answered the ping. Its MAC is lowercase with colons, and the expected record shows
// it normalised to uppercase with dashes.
R::SweptHost Replying()
{
    R::SweptHost host;
    host.Address = QStringLiteral("192.0.2.7");
    host.MAC = QStringLiteral("00:1a:2b:3c:4d:5e");
    host.Pingable = true;
    host.FirstReplyMs = 3;
    host.ReplyTTL = 64;
    host.Vendor = QStringLiteral("Example Networks");
    return host;
}

// A host with no ping reply whose MAC comes only from the neighbour-table row, in the already
// normalised form.
R::SweptHost ArpOnly()
{
    R::SweptHost host;
    host.Address = QStringLiteral("192.0.2.8");
    host.RowMAC = QStringLiteral("00-00-0C-01-02-03");
    host.Pingable = false;
    host.Vendor = QStringLiteral("Example Networks");
    return host;
}

TEST(DiscoveryRecord, FieldsOfSweptHosts)
{
    struct Case {
        const char* name;
        R::SweptHost host;
        R expected;
    };
    // An answered host gets IcmpStatus 0 and ReplyMs from FirstReplyMs. An unanswered one gets
    // 11010, ReplyMs -1 and no TTL. Both start with Tries 1 and an empty, not unset,
    // MACVendorDate.
    const Case cases[] = {
        {"answered",
         Replying(),
         {.Address = QStringLiteral("192.0.2.7"), .Pingable = true, .IcmpStatus = std::int16_t(0), .ReplyMs = 3,
          .ReplyTTL = 64, .MAC = QStringLiteral("00-1A-2B-3C-4D-5E"), .FoundDate = FoundAt, .Found = true,
          .MACVendor = QStringLiteral("Example Networks"), .MACVendorDate = QString(), .Tries = std::int16_t(1)}},
        {"found only in the neighbour table",
         ArpOnly(),
         {.Address = QStringLiteral("192.0.2.8"), .Pingable = false, .IcmpStatus = std::int16_t(11010), .ReplyMs = -1,
          .ReplyTTL = std::nullopt, .MAC = QStringLiteral("00-00-0C-01-02-03"), .FoundDate = FoundAt, .Found = true,
          .MACVendor = QStringLiteral("Example Networks"), .MACVendorDate = QString(), .Tries = std::int16_t(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = R::ForSweptHost(c.host, FoundAt);
        // ForSweptHost yields no record when it rejects the host; the address test below shows
        // which inputs do that.
        ASSERT_TRUE(record);
        EXPECT_EQ(*record, c.expected);
        // An empty text is a fact of its own, apart from an unset one.
        EXPECT_TRUE(record->MACVendorDate.has_value());
    }
}

TEST(DiscoveryRecord, MACTakesTheArgumentThenTheRowAndOnlyRealMACs)
{
    struct Case {
        const char* mac;
        const char* rowMac;
        std::optional<QString> expected;
    };
    // The host's own MAC wins when it is a well-formed MAC. Otherwise RowMAC is used, with colons
    // and lowercase normalised. When neither is well-formed, MAC stays unset rather than holding
    // the raw text.
    const Case cases[] = {
        {"00-1A-2B-3C-4D-5E", "00-00-0C-01-02-03", QStringLiteral("00-1A-2B-3C-4D-5E")},
        {"", "00:00:0c:01:02:03", QStringLiteral("00-00-0C-01-02-03")},
        {"not a mac", "00-00-0C-01-02-03", QStringLiteral("00-00-0C-01-02-03")},
        {"", "", std::nullopt},
        {"", "AA'; DROP TABLE", std::nullopt},
    };
    for (const Case& c : cases) {
        R::SweptHost host = Replying();
        host.MAC = QString::fromLatin1(c.mac);
        host.RowMAC = QString::fromLatin1(c.rowMac);
        const auto record = R::ForSweptHost(host, FoundAt);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->MAC, c.expected) << c.mac << " / " << c.rowMac;
    }
}

TEST(DiscoveryRecord, OnlyStrictAddressesBecomeRecords)
{
    for (const char* address : {"192.0.2.1", "10.0.0.9"}) {
        R::SweptHost host = Replying();
        host.Address = QString::fromLatin1(address);
        EXPECT_TRUE(R::ForSweptHost(host, FoundAt)) << address;
    }
    // Rejected in turn: empty, three parts, an octet above 255, a leading zero, a trailing space,
    // hex, trailing text and five parts.
    for (const char* address : {"", "192.0.2", "192.0.2.256", "192.0.2.07", "192.0.2.1 ", "0x7f.0.0.1",
                                "192.0.2.1; rm", "192.0.2.1.5"}) {
        R::SweptHost host = Replying();
        host.Address = QString::fromLatin1(address);
        EXPECT_FALSE(R::ForSweptHost(host, FoundAt)) << address;
    }
}

// A presence check builds a default record whose only set field is IcmpStatus 11010, the same
// status an unanswered swept host gets.
TEST(DiscoveryRecord, PresenceCheckCarriesOnlyTheTimedOutStatus)
{
    R expected;
    expected.IcmpStatus = std::int16_t(11010);
    EXPECT_EQ(R::ForPresenceCheck(), expected);
}

} // namespace
