// The discovery record: the slots the row routine and the scanner read, for every kind of host.

#include "ping/DiscoveryRecord.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using R = DiscoveryRecord;

// A fixed discovery time that every swept-host record is expected to carry unchanged in slot 6.
const OleDate FoundAt(46000.5);

// A host that answered an echo, with its MAC in MAC in colon-separated lower case, a 3 ms first
// reply and a TTL of 64.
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

// A host known only from the neighbour table: it gave no ping reply, and its MAC sits only in
// RowMAC, already dash-separated and upper case.
R::SweptHost ArpOnly()
{
    R::SweptHost host;
    host.Address = QStringLiteral("192.0.2.8");
    host.RowMAC = QStringLiteral("00-00-0C-01-02-03");
    host.Pingable = false;
    host.Vendor = QStringLiteral("Example Networks");
    return host;
}

// Each case gives all eleven slots in index order. For the answering host, the MAC comes back
// upper case with dashes (00:1a:2b:... becomes 00-1A-2B-...). For the ARP-only host, the reply
// time is -1, the TTL slot is empty and the status slot differs from the answering host's 0.
TEST(DiscoveryRecord, SlotsOfSweptHosts)
{
    struct Case {
        const char* name;
        R::SweptHost host;
        std::array<Value, R::SlotCount> expected;
    };
    const Case cases[] = {
        {"answered",
         Replying(),
         {Value(QStringLiteral("192.0.2.7")), Value(true), Value(std::int16_t(0)), Value(std::int32_t(3)),
          Value(std::int32_t(64)), Value(QStringLiteral("00-1A-2B-3C-4D-5E")), Value(FoundAt), Value(true),
          Value(QStringLiteral("Example Networks")), Value(QString()), Value(std::int16_t(1))}},
        {"found only in the neighbour table",
         ArpOnly(),
         {Value(QStringLiteral("192.0.2.8")), Value(false), Value(std::int16_t(11010)), Value(std::int32_t(-1)),
          Value(), Value(QStringLiteral("00-00-0C-01-02-03")), Value(FoundAt), Value(true),
          Value(QStringLiteral("Example Networks")), Value(QString()), Value(std::int16_t(1))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A false result would mean the host was refused, so each case first asserts that a record
        // exists before reading its slots.
        const auto record = R::ForSweptHost(c.host, FoundAt);
        ASSERT_TRUE(record);
        const ValueArray array = record->ToValueArray();
        // The array handed out must be dimensioned and zero-based, with upper bound 10, which is
        // SlotCount - 1 for the eleven slots.
        ASSERT_TRUE(array.Dimensioned);
        EXPECT_EQ(array.LowerBound, 0);
        ASSERT_EQ(array.UpperBound(), 10);
        for (int slot = 0; slot < R::SlotCount; ++slot)
            EXPECT_EQ(array.Items[std::size_t(slot)], c.expected[std::size_t(slot)]) << "slot " << slot;
    }
}

// The MAC argument wins whenever it is a real MAC. Otherwise RowMAC is used, normalised
// (00:00:0c:... becomes 00-00-0C-...). When neither is a MAC, including arbitrary text such as the
// last case, the slot stays empty.
TEST(DiscoveryRecord, MACSlotTakesTheArgumentThenTheRowAndOnlyRealMACs)
{
    struct Case {
        const char* mac;
        const char* rowMac;
        Value expected;
    };
    const Case cases[] = {
        {"00-1A-2B-3C-4D-5E", "00-00-0C-01-02-03", Value(QStringLiteral("00-1A-2B-3C-4D-5E"))},
        {"", "00:00:0c:01:02:03", Value(QStringLiteral("00-00-0C-01-02-03"))},
        {"not a mac", "00-00-0C-01-02-03", Value(QStringLiteral("00-00-0C-01-02-03"))},
        {"", "", Value()},
        {"", "AA'; DROP TABLE", Value()},
    };
    for (const Case& c : cases) {
        R::SweptHost host = Replying();
        host.MAC = QString::fromLatin1(c.mac);
        host.RowMAC = QString::fromLatin1(c.rowMac);
        const auto record = R::ForSweptHost(host, FoundAt);
        ASSERT_TRUE(record);
        EXPECT_EQ((*record)[R::MAC], c.expected) << c.mac << " / " << c.rowMac;
    }
}

// Only four decimal octets of 0–255, with no leading zeros, whitespace, hex, extra octet or
// trailing text, yield a record.
TEST(DiscoveryRecord, OnlyStrictAddressesBecomeRecords)
{
    for (const char* address : {"192.0.2.1", "10.0.0.9"}) {
        R::SweptHost host = Replying();
        host.Address = QString::fromLatin1(address);
        EXPECT_TRUE(R::ForSweptHost(host, FoundAt)) << address;
    }
    for (const char* address : {"", "192.0.2", "192.0.2.256", "192.0.2.07", "192.0.2.1 ", "0x7f.0.0.1",
                                "192.0.2.1; rm", "192.0.2.1.5"}) {
        R::SweptHost host = Replying();
        host.Address = QString::fromLatin1(address);
        EXPECT_FALSE(R::ForSweptHost(host, FoundAt)) << address;
    }
}

// ForPresenceCheck returns a record directly, not something to test; every slot is empty except
// the status slot.
TEST(DiscoveryRecord, PresenceCheckCarriesOnlyTheTimedOutStatus)
{
    const ValueArray array = R::ForPresenceCheck().ToValueArray();
    ASSERT_EQ(array.Items.size(), std::size_t(R::SlotCount));
    for (int slot = 0; slot < R::SlotCount; ++slot) {
        if (slot == R::IcmpStatus)
            EXPECT_EQ(array.Items[std::size_t(slot)], Value(std::int16_t(11010)));
        else
            EXPECT_TRUE(array.Items[std::size_t(slot)].IsEmpty()) << "slot " << slot;
    }
}

// The Value taken before the record is overwritten must still convert back to the first host's
// record, so refilling the record leaves arrays already handed out unchanged.
TEST(DiscoveryRecord, HandedOutArraysStayAsTheyWereWhenTheRecordIsRefilled)
{
    auto record = R::ForSweptHost(Replying(), FoundAt);
    ASSERT_TRUE(record);
    const Value handedOver = record->ToValue();
    *record = *R::ForSweptHost(ArpOnly(), FoundAt);
    const auto back = R::FromValue(handedOver);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *R::ForSweptHost(Replying(), FoundAt));
}

// FromValue refuses an empty Value, a non-array, a ten-slot array (0..9), an array starting at 1,
// and an undimensioned array; only 0..10 is accepted.
TEST(DiscoveryRecord, FromValueTakesOnlyElevenSlotsFromZero)
{
    EXPECT_FALSE(R::FromValue(Value()));
    EXPECT_FALSE(R::FromValue(Value(QStringLiteral("192.0.2.1"))));
    EXPECT_FALSE(R::FromValue(Value(ValueArray::Sized(0, 9))));
    EXPECT_FALSE(R::FromValue(Value(ValueArray::Sized(1, 11))));
    EXPECT_FALSE(R::FromValue(Value(ValueArray{})));
    EXPECT_TRUE(R::FromValue(Value(ValueArray::Sized(0, R::SlotCount - 1))));
}

} // namespace
