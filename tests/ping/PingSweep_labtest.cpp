// The local sweep in the lab, with the real echo service, the kernel's neighbour table and the
// vendor table of the built asset database: every answering and every ARP-only host of
// 198.51.100.0/24 is found and handed over once; the empty 203.0.113.0/24 ends in presence checks;
// an abort leaves nothing in flight.

#include "ping/PingSweep.h"

#include "core/DiscoveryRecord.h"
#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/NeighbourTable.h"
#include "support/EventLoopWait.h"
#include "support/Lab.h"
#include "support/LabChanges.h"
#include "support/LabSweepRig.h"
#include "support/QueuedRecords.h"
#include "engine/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace EngineTables;

const QString LabPrefix = QStringLiteral("198.51.100.");
const QString EmptyPrefix = QStringLiteral("203.0.113.");

struct LabSweep : LabSweepRig {
    std::map<QString, int> HandOvers;
    bool Finished = false;
    bool Aborted = false;

    explicit LabSweep(IcmpService::Preference preference)
        : LabSweepRig(preference, QUARVELIN_ASSET_DB, {QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.1")})
    {
        QObject::connect(&Sweep, &PingSweep::HostHandedOver,
                         [this](const QString& address, bool) { ++HandOvers[address]; });
        QObject::connect(&Sweep, &PingSweep::SweepFinished, [this](const QString&, bool aborted) {
            Finished = true;
            Aborted = aborted;
        });
        // A cold neighbour table, as a user's first sweep finds it.
        NeighbourTable::DeleteNetwork(Lab::Net(0));
        NeighbourTable::DeleteNetwork(Lab::Empty(0));
    }
    bool RunToEnd(int limitMs = 300000) { return RunEventsUntil([this] { return Finished; }, limitMs); }

    std::map<QString, DiscoveryRecord> Tasks(const QString& queue) const { return QueuedRecords(Engine, queue); }
};

std::set<QString> Addresses(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<QString> set;
    for (const auto& [first, last] : ranges)
        for (int n = first; n <= last; ++n)
            set.insert(LabPrefix + QString::number(n));
    return set;
}

template <class Map>
std::set<QString> Keys(const Map& map)
{
    std::set<QString> keys;
    for (const auto& entry : map)
        keys.insert(entry.first);
    return keys;
}

class PingSweepLab : public Lab::LabTest<::testing::TestWithParam<IcmpService::Preference>> {};

// How a network without hosts ends does not depend on the kind of socket: these run on one.
class PingSweepEmptyLab : public Lab::LabTest<> {
protected:
    static IcmpService::Preference GetParam() { return IcmpService::Preference::Automatic; }
};

TEST_P(PingSweepLab, FindsEveryAnsweringAndEveryArpOnlyHostOnceWithMACAndVendor)
{
    LabSweep lab(GetParam());
    if (!lab.Icmp.IsValid())
        GTEST_SKIP() << "this kind of ICMP socket is not allowed here (errno " << lab.Icmp.OpenErrno() << ")";
    lab.QueueGroup(LabPrefix);
    lab.Sweep.StartPingSweep(LabPrefix);
    ASSERT_TRUE(lab.RunToEnd());
    EXPECT_FALSE(lab.Aborted);
    EXPECT_EQ(lab.Sweep.State().InFlightCount, 0);
    EXPECT_EQ(lab.Icmp.InFlight(), 0u);

    // Our own address, the answering hosts and the two routers answer; .50-.54 answer ARP only.
    const std::set<QString> answering = Addresses({{1, 1}, {Lab::FirstAnswering, Lab::LastAnswering}, {253, 254}});
    const std::set<QString> arpOnly = Addresses({{Lab::FirstSilent, Lab::LastSilent}});
    const auto live = lab.Tasks(LiveScans);
    const auto hidden = lab.Tasks(StealthCheck);
    EXPECT_EQ(Keys(live), answering);
    EXPECT_EQ(Keys(hidden), arpOnly);
    for (const auto& [address, times] : lab.HandOvers)
        EXPECT_EQ(times, 1) << address.toStdString();
    EXPECT_EQ(lab.HandOvers.size(), answering.size() + arpOnly.size());

    const bool haveVendors = lab.Db != nullptr;
    for (int n = Lab::FirstAnswering; n <= Lab::LastSilent; ++n) {
        const QString address = LabPrefix + QString::number(n);
        const auto it = n <= Lab::LastAnswering ? live.find(address) : hidden.find(address);
        if (it == (n <= Lab::LastAnswering ? live.end() : hidden.end()))
            continue;
        const DiscoveryRecord& record = it->second;
        EXPECT_EQ(record.MAC.value_or(QString()).size(), 17) << address.toStdString();
        if (haveVendors) {
            EXPECT_FALSE(record.MACVendor.value_or(QString()).isEmpty()) << address.toStdString();
        }
        EXPECT_EQ(record.Pingable, n <= Lab::LastAnswering);
    }
    // A network with hosts gets no presence checks; its group stays for its probes.
    EXPECT_GT(EngineTestAccess::ScanGroupQGrid(lab.Engine).RowIndex(LabPrefix), 0);
}

// The scanner's own address is the only host of 203.0.113.0/24: the sweep finds it like any other
// host, and a network with a host found gets no presence checks.
TEST_F(PingSweepEmptyLab, OurOwnAddressIsTheOnlyHostOfTheEmptyNetwork)
{
    LabSweep lab(GetParam());
    if (!lab.Icmp.IsValid())
        GTEST_SKIP() << "this kind of ICMP socket is not allowed here";
    lab.QueueGroup(EmptyPrefix);
    lab.Sweep.StartPingSweep(EmptyPrefix);
    ASSERT_TRUE(lab.RunToEnd());
    EXPECT_EQ(Keys(lab.HandOvers), std::set<QString>{EmptyPrefix + u'1'});
    EXPECT_EQ(lab.Tasks(StealthCheck).size(), 0u);
    EXPECT_GT(EngineTestAccess::ScanGroupQGrid(lab.Engine).RowIndex(EmptyPrefix), 0);
}

// With our address taken off it, 203.0.113.0/24 lies behind the router, which has no route to it:
// every echo fails, nothing is found, and each address gets a presence check.
TEST_F(PingSweepEmptyLab, ANetworkWithNoHostEndsAndQueuesAPresenceCheckOfEveryAddress)
{
    LabSweep lab(GetParam());
    if (!lab.Icmp.IsValid())
        GTEST_SKIP() << "this kind of ICMP socket is not allowed here";
    const Lab::Change ownAddressOff = Lab::TakeOffOwnAddress((EmptyPrefix + QStringLiteral("1/24")).toStdString());
    ASSERT_TRUE(ownAddressOff.Made());
    lab.QueueGroup(EmptyPrefix);
    lab.Sweep.StartPingSweep(EmptyPrefix);
    ASSERT_TRUE(lab.RunToEnd());
    EXPECT_TRUE(lab.HandOvers.empty());
    const auto checks = lab.Tasks(StealthCheck);
    EXPECT_EQ(checks.size(), 254u);
    EXPECT_EQ(checks.count(EmptyPrefix + QStringLiteral("254")), 1u);
    EXPECT_EQ(EngineTestAccess::ScanGroupQGrid(lab.Engine).RowIndex(EmptyPrefix), 0);
}

TEST_P(PingSweepLab, AnAbortMidSweepLeavesNothingInFlight)
{
    LabSweep lab(GetParam());
    if (!lab.Icmp.IsValid())
        GTEST_SKIP() << "this kind of ICMP socket is not allowed here";
    lab.QueueGroup(LabPrefix);
    lab.Sweep.StartPingSweep(LabPrefix);
    RunEventsUntil([&lab] { return lab.Sweep.State().FirstPassSent >= 100; }, 10000);
    lab.Sweep.AbortBtn_Click();
    const std::size_t handedBefore = lab.HandOvers.size();
    ASSERT_TRUE(lab.RunToEnd());
    EXPECT_TRUE(lab.Aborted);
    EXPECT_FALSE(lab.Sweep.State().SweepRunning);
    EXPECT_EQ(lab.Sweep.State().InFlightCount, 0);
    EXPECT_EQ(lab.Icmp.InFlight(), 0u);
    EXPECT_EQ(lab.HandOvers.size(), handedBefore);
    EXPECT_EQ(lab.Sweep.Panel().PassCaption(), SweepPanel::AbortedCaption);
    EXPECT_EQ(lab.Tasks(StealthCheck).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sockets, PingSweepLab,
                         ::testing::Values(IcmpService::Preference::RawOnly, IcmpService::Preference::DatagramOnly),
                         [](const auto& p) {
                             return p.param == IcmpService::Preference::RawOnly ? std::string("Raw")
                                                                                   : std::string("Datagram");
                         });

} // namespace
