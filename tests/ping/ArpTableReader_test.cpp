// The neighbour-table reader on recorded tables: which entries become found hosts, which are
// handed over, which are deleted, and when reading switches itself off.

#include "ping/ArpTableReader.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>

#include <QHostAddress>
#include <map>
#include <set>

namespace {

using NeighbourTable::Entry;

// Converts dotted text to a 32-bit number through QHostAddress, so the tests can write addresses
// as text. Malformed text comes back as 0.
std::uint32_t Addr(const char* text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

// Six bytes that format as "02-00-5E-10-20-XX". With the default first byte, the first eight
// characters match the one vendor row in VendorTable. Passing first = 0x04 gives a MAC with no
// vendor row.
std::vector<std::uint8_t> Mac(std::uint8_t last, std::uint8_t first = 0x02)
{
    return {first, 0x00, 0x5E, 0x10, 0x20, last};
}

// An entry as the kernel reports it: the type follows from the state, as the netinfo layer maps it.
Entry Neighbour(const char* address, std::uint16_t state, std::vector<std::uint8_t> hw = {}, int ifIndex = 2)
{
    Entry e;
    e.Address = Addr(address);
    e.State = state;
    // The type is derived here so that each entry looks real. The flush test overwrites it
    // afterwards to show that the reader goes by State and ignores Type.
    e.Type = NeighbourTable::TypeOfState(state);
    e.HardwareAddress = std::move(hw);
    e.InterfaceIndex = ifIndex;
    return e;
}

// A scripted table: each read returns the next recorded table (the last one again when the script
// runs out); a read scripted as unreadable fails.
class RecordedTable final : public NeighbourSource {
public:
    // One scripted table per read. An empty optional stands for a table that could not be read.
    // Reads must hold at least one element before Read runs, or at() throws.
    std::vector<std::optional<std::vector<Entry>>> Reads;
    std::size_t NextRead = 0;
    // Counts every call, unreadable ones included, so a test can prove that the reader stopped
    // asking the table.
    int ReadCalls = 0;
    // When set, Delete still records the entry but reports failure, the way a process without the
    // right to delete would see it.
    bool RefuseDeletes = false;
    std::vector<Entry> DeleteCalls;

    bool Read(std::vector<Entry>& entries) override
    {
        ++ReadCalls;
        // The index is clamped to the last element, so after the script ends each later read
        // repeats the final table.
        const auto& table = Reads.at(std::min(NextRead, Reads.size() - 1));
        NextRead++;
        if (!table)
            return false;
        entries = *table;
        return true;
    }
    bool Delete(const Entry& entry) override
    {
        DeleteCalls.push_back(entry);
        return !RefuseDeletes;
    }
};

class VendorTable final : public MACVendorSource {
public:
    // Keyed by the first eight characters of the formatted MAC, which Lookup cuts with left(8). An
    // unknown prefix returns a default MACVendor, and the tests expect its Brand to be empty.
    std::map<QString, MACVendor> Rows{{QStringLiteral("02-00-5E"), {QStringLiteral("Example Labs"), QStringLiteral("NL")}}};
    // Records every lookup in call order, so tests can check how many lookups a read made and for
    // which MACs.
    std::vector<QString> Asked;
    MACVendor Lookup(const QString& mac) override
    {
        Asked.push_back(mac);
        const auto row = Rows.find(mac.left(8));
        return row == Rows.end() ? MACVendor{} : row->second;
    }
};

struct ReaderFixture {
    RecordedTable table;
    VendorTable vendors;
    // The reader takes table and vendors in its initializer. Their declaration order places them
    // first, so both exist before the reader is built.
    ArpTableReader reader{table, vendors};
    // Last-octet host numbers that count as having answered ping. The Read callback checks
    // membership here.
    std::set<int> answered;

    ArpReadResult Read(std::int64_t now = 1000)
    {
        return reader.Read(now, [this](int host) { return answered.count(host) > 0; });
    }
};

// Searches linearly by address text and returns null when no host matches. The pointer stays valid
// only while result lives.
const ArpHost* Find(const ArpReadResult& result, const QString& address)
{
    for (const auto& host : result.Hosts)
        if (host.Address == address)
            return &host;
    return nullptr;
}

// One recorded table of the swept 10.1.2.0/24 with every kind of entry the kernel shows.
std::vector<Entry> MixedTable()
{
    return {
        Neighbour("10.1.2.0", NUD_REACHABLE, Mac(0x00)),                  // network address
        Neighbour("10.1.2.5", NUD_REACHABLE, Mac(0x05)),                  // silent to ping
        Neighbour("10.1.2.6", NUD_STALE, Mac(0x06)),                      // answered
        Neighbour("10.1.2.7", NUD_FAILED),                                // nobody there
        Neighbour("10.1.2.8", NUD_PERMANENT, {0x01, 0x02, 0x03, 0x04}),   // not a 6-byte address
        Neighbour("10.1.2.9", NUD_REACHABLE, {0, 0, 0, 0, 0, 0}),         // no address learned
        Neighbour("10.1.2.10", NUD_NONE, Mac(0x0A)),                      // type other
        Neighbour("10.1.2.11", NUD_INCOMPLETE, {}, 2),                    // two interfaces: resolving on one,
        Neighbour("10.1.2.11", NUD_DELAY, Mac(0x0B), 3),                  // learned on the other
        Neighbour("10.1.2.12", NUD_REACHABLE, Mac(0x0C), 2),              // learned on two interfaces
        Neighbour("10.1.2.12", NUD_REACHABLE, Mac(0x99), 3),
        Neighbour("10.1.2.13", NUD_NOARP, Mac(0x0D, 0x04)),               // set by hand, unknown vendor
        Neighbour("10.1.2.255", NUD_REACHABLE, Mac(0xFF)),                // broadcast
        Neighbour("10.1.3.5", NUD_REACHABLE, Mac(0x35)),                  // next network
        Neighbour("10.1.20.5", NUD_REACHABLE, Mac(0x25)),                 // shares the prefix's text start
        Neighbour("110.1.2.5", NUD_REACHABLE, Mac(0x26)),
    };
}

TEST(ArpTableReader, ReadTurnsEntriesOfTheSweptNetworkIntoHostsOncePerAddress)
{
    ReaderFixture f;
    ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
    f.table.Reads = {MixedTable()};
    // Only .6 answered ping, so .6 is the single host expected to be handed over. Every other
    // learned host counts as found by ARP.
    f.answered = {6};
    const ArpReadResult result = f.Read(4321);

    struct Expected {
        const char* address;
        const char* mac;
        int ifIndex;
        bool handOver;
        bool foundByArp;
        const char* brand;
    };
    // Hosts come back in ascending address order. For .11 the learned entry on interface 3 wins,
    // because the resolving one has no MAC. For .12, the first entry (interface 2, MAC ...0C) is
    // kept over the second.
    const Expected expected[] = {
        {"10.1.2.5", "02-00-5E-10-20-05", 2, false, true, "Example Labs"},
        {"10.1.2.6", "02-00-5E-10-20-06", 2, true, false, "Example Labs"},
        {"10.1.2.11", "02-00-5E-10-20-0B", 3, false, true, "Example Labs"},
        {"10.1.2.12", "02-00-5E-10-20-0C", 2, false, true, "Example Labs"},
        {"10.1.2.13", "04-00-5E-10-20-0D", 2, false, true, ""},
    };
    ASSERT_EQ(result.Hosts.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const ArpHost& host = result.Hosts[i];
        SCOPED_TRACE(e.address);
        EXPECT_EQ(host.Address, QLatin1String(e.address));
        EXPECT_EQ(host.MAC, QLatin1String(e.mac));
        EXPECT_EQ(host.InterfaceIndex, e.ifIndex);
        EXPECT_TRUE(host.NewlyCached);
        EXPECT_EQ(host.HandOver(), e.handOver);
        EXPECT_EQ(host.FoundByArp, e.foundByArp);
        EXPECT_EQ(host.Vendor.Brand, QLatin1String(e.brand));
        EXPECT_EQ(f.reader.CachedMAC(QLatin1String(e.address)), QLatin1String(e.mac));
    }
    // Learned or set: .5 .6 .8 .9 .11 .12 .13; resolving or failed: .7. Each address once.
    EXPECT_EQ(result.ValidCount, 7);
    EXPECT_EQ(result.InvalidCount, 1);
    EXPECT_TRUE(result.Counted);
    // Five cached MACs and five vendor lookups, one per host, so .8 and .9 are counted as valid
    // but never cached or looked up.
    EXPECT_EQ(f.reader.Cache().size(), 5u);
    EXPECT_EQ(f.vendors.Asked.size(), 5u);
    // The tick is the now argument passed in (4321), not the fixture default of 1000.
    EXPECT_EQ(f.reader.LastReadTick(), 4321);
    EXPECT_EQ(f.reader.Activity(), ArpActivity::Seen);
    // .9 is listed with the outsiders: its all-zero MAC counts it as valid but never makes it a
    // host.
    for (const char* outside : {"10.1.2.0", "10.1.2.255", "10.1.3.5", "10.1.20.5", "110.1.2.5", "10.1.2.9"})
        EXPECT_EQ(Find(result, QLatin1String(outside)), nullptr) << outside;
}

TEST(ArpTableReader, LaterReadsNeitherHandOverNorLookUpAgain)
{
    ReaderFixture f;
    ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
    f.table.Reads = {std::vector<Entry>{Neighbour("10.1.2.5", NUD_REACHABLE, Mac(0x05))},
                     std::vector<Entry>{Neighbour("10.1.2.5", NUD_REACHABLE, Mac(0x77)),
                                        Neighbour("10.1.2.6", NUD_REACHABLE, Mac(0x06))}};
    // On the first read nothing has answered yet, so .5 is found by ARP.
    const ArpReadResult first = f.Read();
    ASSERT_EQ(first.Hosts.size(), 1u);
    EXPECT_TRUE(first.Hosts[0].FoundByArp);

    // .5 answers only now: it is visible already and its MAC was cached, so this read hands
    // nothing over for it (the reply routine does); .6 answered before its MAC arrived.
    f.answered = {5, 6};
    const ArpReadResult second = f.Read();
    ASSERT_EQ(second.Hosts.size(), 2u);
    const ArpHost* again = Find(second, QStringLiteral("10.1.2.5"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->NewlyCached);
    EXPECT_FALSE(again->HandOver());
    EXPECT_FALSE(again->FoundByArp);
    EXPECT_EQ(again->MAC, QStringLiteral("02-00-5E-10-20-05")) << "the first MAC of a sweep stays";
    EXPECT_TRUE(Find(second, QStringLiteral("10.1.2.6"))->HandOver());
    // Each address is looked up once per sweep. The second MAC of .5 (...77) triggers no lookup.
    EXPECT_EQ(f.vendors.Asked, (std::vector<QString>{QStringLiteral("02-00-5E-10-20-05"),
                                                     QStringLiteral("02-00-5E-10-20-06")}));

    // A new sweep starts with an empty cache.
    ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
    EXPECT_TRUE(f.reader.Cache().empty());
    // FoundByArp takes the host number (last octet), while CachedMAC takes the full address text.
    EXPECT_FALSE(f.reader.FoundByArp(5));
    EXPECT_EQ(f.reader.CachedMAC(QStringLiteral("10.1.2.5")), QString());
}

TEST(ArpTableReader, ReadingSwitchesOffOnlyAfterACountedReadSeesNothingOfTheNetwork)
{
    using Table = std::optional<std::vector<Entry>>;
    // An empty table and an unreadable one are different things. Only the empty one is a counted
    // read that can switch reading off.
    const Table empty = std::vector<Entry>{};
    const Table unreadable = std::nullopt;
    const Table otherNetwork = std::vector<Entry>{Neighbour("10.9.9.9", NUD_REACHABLE, Mac(1))};
    const Table learned = std::vector<Entry>{Neighbour("10.1.2.5", NUD_REACHABLE, Mac(5))};
    const Table failedOnly = std::vector<Entry>{Neighbour("10.1.2.5", NUD_FAILED), Neighbour("10.1.2.6", NUD_INCOMPLETE)};
    const Table broadcastOnly = std::vector<Entry>{Neighbour("10.1.2.255", NUD_REACHABLE, Mac(5))};

    struct Case {
        const char* name;
        std::vector<Table> reads;
        std::vector<ArpActivity> after; // activity after each read
    };
    // Traces: an empty first read leaves Waiting, and a second one switches Off. Entries seen
    // earlier give Seen, and a single empty read after them switches Off. Failed or incomplete
    // entries of the network still count as seen. Unreadable then empty leaves Waiting, because
    // the empty read is only the first counted one.
    const Case cases[] = {
        {"first read never switches off", {empty}, {ArpActivity::Waiting}},
        {"second empty read switches off", {empty, empty}, {ArpActivity::Waiting, ArpActivity::Off}},
        {"other networks count for nothing", {otherNetwork, otherNetwork}, {ArpActivity::Waiting, ArpActivity::Off}},
        {"off after entries, when they vanish", {learned, learned, empty},
         {ArpActivity::Seen, ArpActivity::Seen, ArpActivity::Off}},
        {"failed entries keep reading on", {failedOnly, failedOnly}, {ArpActivity::Seen, ArpActivity::Seen}},
        {"a broadcast entry is not counted", {broadcastOnly, broadcastOnly}, {ArpActivity::Waiting, ArpActivity::Off}},
        {"an unreadable table is not a read", {unreadable, empty}, {ArpActivity::Waiting, ArpActivity::Waiting}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderFixture f;
        ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
        f.table.Reads = c.reads;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            const ArpReadResult result = f.Read();
            // A read is counted exactly when the scripted table was readable.
            EXPECT_EQ(result.Counted, c.reads[i].has_value()) << "read " << i;
            EXPECT_EQ(result.SwitchedOff, c.after[i] == ArpActivity::Off) << "read " << i;
            EXPECT_EQ(f.reader.Activity(), c.after[i]) << "read " << i;
        }
        if (f.reader.Activity() == ArpActivity::Off) {
            // Off for the rest of the sweep: the table is not even asked any more.
            f.table.Reads = {learned};
            const int calls = f.table.ReadCalls;
            EXPECT_FALSE(f.Read().Counted);
            EXPECT_EQ(f.table.ReadCalls, calls);
            EXPECT_FALSE(f.reader.CheckingOn());
        }
    }
}

TEST(ArpTableReader, AMACBehindMoreThanSixteenAddressesIsShared)
{
    // The two counts sit on either side of SharedMACLimit. The MAC is reported as shared only when
    // the count exceeds the limit.
    for (const int addresses : {16, 17}) {
        SCOPED_TRACE(addresses);
        ReaderFixture f;
        ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
        std::vector<Entry> table;
        for (int host = 1; host <= addresses; ++host)
            table.push_back(Neighbour(qPrintable(QStringLiteral("10.1.2.%1").arg(host)), NUD_REACHABLE, Mac(0xAA)));
        // A second, distinct MAC makes LastMACCounts hold two counts. The front one must still be
        // the MAC shared by many addresses.
        table.push_back(Neighbour("10.1.2.100", NUD_REACHABLE, Mac(0x64)));
        f.table.Reads = {table};
        f.Read();
        ASSERT_FALSE(f.reader.LastMACCounts().empty());
        EXPECT_EQ(f.reader.LastMACCounts().front().Count, addresses);
        EXPECT_EQ(f.reader.SharedMAC(), addresses > ArpTableReader::SharedMACLimit ? QStringLiteral("02-00-5E-10-20-AA")
                                                                                   : QString());
    }
}

TEST(ArpTableReader, FlushDeletesOnlyLearnedOrFailedEntriesOfTheSweptNetwork)
{
    struct Case {
        Entry entry;
        bool deleted;
    };
    // State PERMANENT with type Dynamic. It must survive the flush, which proves deletion is
    // decided by the state.
    Entry mislabelled = Neighbour("10.1.2.20", NUD_PERMANENT, Mac(0x20));
    mislabelled.Type = NeighbourTable::TypeDynamic; // the state bits win over a summary type
    // Learned or failed entries of 10.1.2. are deleted: REACHABLE, STALE, FAILED and INCOMPLETE.
    // Entries that are PERMANENT, NOARP or NONE, or that belong to other networks, are kept.
    const Case cases[] = {
        {Neighbour("10.1.2.1", NUD_REACHABLE, Mac(1)), true},
        {Neighbour("10.1.2.2", NUD_STALE, Mac(2)), true},
        {Neighbour("10.1.2.3", NUD_FAILED), true},
        {Neighbour("10.1.2.4", NUD_INCOMPLETE), true},
        {Neighbour("10.1.2.5", NUD_PERMANENT, Mac(5)), false},
        {Neighbour("10.1.2.6", NUD_NOARP, Mac(6)), false},
        {Neighbour("10.1.2.7", NUD_NONE, Mac(7)), false},
        {Neighbour("10.1.3.8", NUD_REACHABLE, Mac(8)), false},
        {Neighbour("192.168.7.1", NUD_FAILED), false},
        {mislabelled, false},
    };
    std::vector<Entry> table;
    for (const Case& c : cases)
        table.push_back(c.entry);

    // Both passes ask for the same deletions. When refused, Flush reports 0 deleted instead of the
    // number asked.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "without the right to delete" : "with the right to delete");
        ReaderFixture f;
        f.table.RefuseDeletes = refused;
        f.table.Reads = {table};
        ASSERT_TRUE(f.reader.StartSweep(QStringLiteral("10.1.2.")));
        // Flush reads the scripted table itself, so Reads is filled before the sweep starts.
        const int deleted = f.reader.Flush();
        std::set<std::uint32_t> asked;
        for (const Entry& e : f.table.DeleteCalls)
            asked.insert(e.Address);
        int expectedDeleted = 0;
        for (const Case& c : cases) {
            EXPECT_EQ(asked.count(c.entry.Address) > 0, c.deleted) << NeighbourTable::Ipv4Text(c.entry.Address).toStdString();
            expectedDeleted += c.deleted ? 1 : 0;
        }
        EXPECT_EQ(deleted, refused ? 0 : expectedDeleted);
    }
}

TEST(ArpTableReader, APrefixThatIsNotThreeOctetsReadsAndDeletesNothing)
{
    // Refused prefixes: empty, no trailing dot, four octets, two octets, a leading zero, an octet
    // above 255, a leading space and a non-digit.
    for (const char* prefix : {"", "10.1.2", "10.1.2.3.", "10.1.", "010.1.2.", "10.1.256.", " 10.1.2.", "10.1.2.x"}) {
        SCOPED_TRACE(prefix);
        ReaderFixture f;
        f.table.Reads = {MixedTable()};
        EXPECT_FALSE(f.reader.StartSweep(QString::fromLatin1(prefix)));
        EXPECT_EQ(f.reader.Flush(), 0);
        EXPECT_FALSE(f.Read().Counted);
        EXPECT_TRUE(f.table.DeleteCalls.empty());
        // After a refused prefix neither Flush nor Read touches the table, so no read is made at
        // all.
        EXPECT_EQ(f.table.ReadCalls, 0);
    }
}

} // namespace
