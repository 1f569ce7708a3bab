/*
 * Tests that the on-link filter keeps a neighbour-table entry only when the same interface holds
 * an own address whose network, the address masked to its prefix length, contains the entry's
 * address. The helpers build bare entries and own addresses. Each case runs a single entry through
 * Filter, so one entry back means kept and none means dropped. A second test checks that the kept
 * entries come back in their input order.
 */
#include "scanner/OnLinkNeighbours.h"

#include <gtest/gtest.h>

namespace {

// Only equality of these interface indices matters, so any two distinct values would do.
constexpr int Lan = 2;
constexpr int Other = 3;

NeighbourTable::Entry EntryOn(int interfaceIndex, std::uint32_t address)
{
    NeighbourTable::Entry entry;
    entry.InterfaceIndex = interfaceIndex;
    entry.Address = address;
    // The type is left invalid in every entry, so the kept cases show that a matching network
    // keeps an entry whatever its type says.
    entry.Type = NeighbourTable::TypeInvalid;
    return entry;
}

NetworkAdapters::Address Own(int interfaceIndex, std::uint32_t ip, int prefixLength)
{
    NetworkAdapters::Address own;
    own.InterfaceIndex = interfaceIndex;
    own.Ip = ip;
    own.PrefixLength = prefixLength;
    return own;
}

TEST(OnLinkNeighbours, KeepsAnEntryOnlyWhereItsInterfaceHoldsAnAddressOfItsNetwork)
{
    struct Case {
        const char* What;
        NeighbourTable::Entry Entry;
        std::vector<NetworkAdapters::Address> Addresses;
        bool Kept;
    };
    // Worked example: 0xCB007105 and 0xCB007101 share their top 24 bits, so the first case keeps
    // the entry. Under /25 the low byte 0xC8 has its top bit set and 0x01 does not, so that case
    // falls into the other half. With /0 no bits are compared at all.
    const std::vector<Case> cases = {
        {"its /24 is on the interface", EntryOn(Lan, 0xCB007105u), {Own(Lan, 0xCB007101u, 24)}, true},
        {"its address was taken off: reached through the router now", EntryOn(Lan, 0xCB007105u),
         {Own(Lan, 0xC6336401u, 24)}, false},
        {"no address at all", EntryOn(Lan, 0xCB007105u), {}, false},
        {"its network is on another interface", EntryOn(Lan, 0xCB007105u), {Own(Other, 0xCB007101u, 24)}, false},
        {"a wider network holds it", EntryOn(Lan, 0xCB007105u), {Own(Lan, 0xCB00FE01u, 16)}, true},
        {"the interface holds the other half of the /24", EntryOn(Lan, 0xCB0071C8u), {Own(Lan, 0xCB007101u, 25)},
         false},
        {"a /0 prefix holds every address", EntryOn(Lan, 0xCB007105u), {Own(Lan, 0x0A000001u, 0)}, true},
        {"a host address covers only itself", EntryOn(Lan, 0xCB007105u), {Own(Lan, 0xCB007104u, 32)}, false},
        {"the second address of the interface holds it", EntryOn(Lan, 0xCB007105u),
         {Own(Lan, 0xC6336401u, 24), Own(Lan, 0xCB007101u, 24)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OnLinkNeighbours::Filter({c.Entry}, c.Addresses).size(), c.Kept ? 1u : 0u);
    }
}

TEST(OnLinkNeighbours, KeepsTheOrderOfTheEntriesItKeeps)
{
    const std::vector<NeighbourTable::Entry> entries = {EntryOn(Lan, 0xC6336405u), EntryOn(Lan, 0xCB007105u),
                                                        EntryOn(Lan, 0xC6336406u)};
    // The middle entry differs from 0xC6336401 within the top 24 bits, so only the first and third
    // are kept.
    const std::vector<NeighbourTable::Entry> kept = OnLinkNeighbours::Filter(entries, {Own(Lan, 0xC6336401u, 24)});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].Address, 0xC6336405u);
    EXPECT_EQ(kept[1].Address, 0xC6336406u);
}

} // namespace
