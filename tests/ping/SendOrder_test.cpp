/*
 * Checks the order in which the 254 hosts of a /24 get their pings, and the address helpers around
 * it. InterleaveOrder maps a 1-based host position in a first..last range, split by a step, to a
 * key inside that range. The tests pin concrete places, prove the keys form a permutation for
 * several counts and steps, and list the inputs that get no key. BuildPingTargets builds on it and
 * returns one target per host in rising key order, with the address text and a flag for the
 * machine's own addresses. IsPingableAddress and the results grid's custom sort are checked on
 * address texts.
 */
#include "ping/SendOrder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace SendOrder;

namespace {

// With step 8 the 254 positions split into six blocks of 32 and two of 31, starting at hosts 1,
// 33, 65, 97, 129, 161, 193 and 224. Each round takes the next host of every block, so host 2
// opens round two at place 9, and host 254, the 31st of the last block, takes place 30 × 8 + 8 =
// 248.
TEST(SendOrder, InterleaveOrderPlacesHostsOfASlash24)
{
    struct Case {
        std::int64_t Host;
        std::int64_t Place;
    };
    // The first of each block leads; the 32-host blocks end the order, the 31-host blocks end round 31.
    const Case cases[] = {{1, 1}, {2, 9}, {33, 2}, {192, 254}, {193, 7}, {224, 8}, {254, 248}, {32, 249}, {223, 247}};
    // The key is absolute within the range, so place p is first - 1 + p; host 2 expects 167772160
    // + 9.
    const std::int64_t first = 167772161; // 10.0.0.1
    for (const Case& c : cases)
        EXPECT_EQ(InterleaveOrder(c.Host, 8, first, first + 253), first - 1 + c.Place) << "host " << c.Host;
}

TEST(SendOrder, InterleaveOrderIsAPermutationForOtherRangesAndSteps)
{
    struct Case {
        std::int64_t Count;
        std::int64_t Step;
    };
    // The counts lie above, below and equal to the step, and step 1 is included; each run must
    // hand out every place 1..Count exactly once.
    for (const Case c : {Case{254, 8}, Case{254, 1}, Case{10, 3}, Case{5, 8}, Case{256, 16}, Case{7, 7}}) {
        std::set<std::int64_t> places;
        for (std::int64_t x = 1; x <= c.Count; ++x) {
            const auto key = InterleaveOrder(x, c.Step, 100, 99 + c.Count);
            ASSERT_TRUE(key) << c.Count << "/" << c.Step;
            // Subtracting 99 turns a key of the range 100..99+Count back into a 1-based place.
            places.insert(*key - 99);
        }
        EXPECT_EQ(places.size(), static_cast<std::size_t>(c.Count)) << c.Count << "/" << c.Step;
        EXPECT_EQ(*places.begin(), 1);
        EXPECT_EQ(*places.rbegin(), c.Count);
    }
}

// Hosts 0 and 255 lie outside the 254 positions, step 0 cannot split the range, and a range whose
// first exceeds its last is empty.
TEST(SendOrder, InterleaveOrderRefusesWhatHasNoPlace)
{
    EXPECT_FALSE(InterleaveOrder(0, 8, 1, 254));
    EXPECT_FALSE(InterleaveOrder(255, 8, 1, 254));
    EXPECT_FALSE(InterleaveOrder(1, 0, 1, 254));
    EXPECT_FALSE(InterleaveOrder(1, 8, 10, 9));
}

// Keeps the send order, so a whole run of addresses can be compared with one equality check.
std::vector<QString> Addresses(const std::vector<PingTarget>& targets)
{
    std::vector<QString> out;
    for (const PingTarget& t : targets)
        out.push_back(t.Address);
    return out;
}

TEST(SendOrder, BuildPingTargetsLaysOutTheSendOrder)
{
    // The order depends only on host numbers, so three different prefixes must give the same
    // layout.
    for (const QString& prefix : {QStringLiteral("10.0.0."), QStringLiteral("192.168.1."), QStringLiteral("1.2.3.")}) {
        const std::vector<PingTarget> targets = BuildPingTargets(prefix, {});
        ASSERT_EQ(targets.size(), 254u);
        const std::vector<QString> all = Addresses(targets);
        const std::vector<QString> firstEight(all.begin(), all.begin() + 8);
        const std::vector<QString> lastSix(all.end() - 6, all.end());
        std::vector<QString> expectFirst, expectLast;
        // The first round sends to the first host of each of the eight blocks; the last six places
        // go to the ends of the six 32-host blocks, which have no partner in the two 31-host
        // blocks.
        for (int n : {1, 33, 65, 97, 129, 161, 193, 224})
            expectFirst.push_back(prefix + QString::number(n));
        for (int n : {32, 64, 96, 128, 160, 192})
            expectLast.push_back(prefix + QString::number(n));
        EXPECT_EQ(firstEight, expectFirst) << prefix.toStdString();
        EXPECT_EQ(lastSix, expectLast) << prefix.toStdString();

        std::set<int> hosts;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const PingTarget& t = targets[i];
            hosts.insert(t.HostNumber);
            EXPECT_EQ(t.Address, prefix + QString::number(t.HostNumber));
            EXPECT_FALSE(t.IsLocal);
            if (i > 0) {
                // Strictly rising keys show that the vector already comes in send order and that
                // no two hosts share a key.
                EXPECT_LT(targets[i - 1].OrderKey, t.OrderKey);
            }
        }
        EXPECT_EQ(hosts.size(), 254u);
        EXPECT_EQ(*hosts.begin(), 1);
        EXPECT_EQ(*hosts.rbegin(), 254);
    }
}

TEST(SendOrder, BuildPingTargetsMarksOnlyOwnAddressesOfThePrefix)
{
    const QSet<QString> own{QStringLiteral("192.168.1.20"), QStringLiteral("10.9.9.9"), QStringLiteral("192.168.1.254")};
    std::set<int> local;
    for (const PingTarget& t : BuildPingTargets(QStringLiteral("192.168.1."), own)) {
        if (t.IsLocal)
            local.insert(t.HostNumber);
    }
    EXPECT_EQ(local, (std::set<int>{20, 254}));
    // "192.168.1.2" is a prefix of the text "192.168.1.20" but not the same address.
    for (const PingTarget& t : BuildPingTargets(QStringLiteral("192.168.1."), {QStringLiteral("192.168.1.2 ")}))
        EXPECT_FALSE(t.IsLocal) << t.Address.toStdString();
}

TEST(SendOrder, APrefixThatIsNoAddressStillGetsEveryHostOnce)
{
    // The prefix text is only prepended, so a non-numeric prefix still yields the full interleaved
    // list, with host 33 second.
    const std::vector<PingTarget> targets = BuildPingTargets(QStringLiteral("abc."), {});
    ASSERT_EQ(targets.size(), 254u);
    EXPECT_EQ(targets[1].HostNumber, 33);
}

TEST(SendOrder, EveryValidAddressIsPingedShortOnesIncluded)
{
    struct Case {
        const char* Address;
        bool Pinged;
    };
    // A single-digit last part such as 9 is pinged; a non-numeric part, an empty text and a
    // missing last part are not.
    const Case cases[] = {{"1.2.3.4", true}, {"1.2.3.9", true}, {"10.0.0.1", true}, {"192.168.1.254", true},
                          {"abc.1", false}, {"", false}, {"1.2.3.", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPingableAddress(QString::fromLatin1(c.Address)), c.Pinged) << c.Address;
}

TEST(SendOrder, CustomSortOrdersAddressesByNumber)
{
    // Compared as text, .9 would sort after .10 and .100; the sort must compare the numbers and
    // return -1, 0 or 1.
    const Value nine(u"192.168.1.9"), ten(u"192.168.1.10"), hundred(u"192.168.1.100");
    EXPECT_EQ(PingResultsGrid_CustomSort(nine, ten), -1);
    EXPECT_EQ(PingResultsGrid_CustomSort(ten, hundred), -1);
    EXPECT_EQ(PingResultsGrid_CustomSort(hundred, nine), 1);
    EXPECT_EQ(PingResultsGrid_CustomSort(ten, Value(u"192.168.1.10")), 0);
}

} // namespace
