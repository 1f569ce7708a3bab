// The sweep's echoes: sending one, taking in its completion, reading the neighbour table, and
// handing a found host over to the device list.

#include "ping/PingSweep.h"

#include "browser/NetBrowser.h"
#include "core/Conversions.h"
#include "core/IP_Addresses.h"
#include "core/OleDate.h"
#include "engine/EngineStrip.h"
#include "engine/SweepEngine.h"
#include "engine/ScanSources.h"
#include "core/DiscoveryRecord.h"
#include "ping/IPMap.h"
#include "ping/StatusCellGrids.h"
#include "ping/SendOrder.h"
#include "platform/icmp/IcmpEchoSender.h"
#include "platform/netinfo/NeighbourTable.h"


using namespace PingColumns;

namespace {

// Lamp and cell colours the sender and reply routine paint with; GivenUpCell marks a host the
// sweep stops asking.
const QColor ReplyLampColour(255, 210, 125);
const QColor TimeoutLampColour(129, 107, 101);
const QColor FirstReplyCell(255, 255, 255);
const QColor SecondReplyCell(247, 170, 66);
const QColor FailedCell(115, 95, 90);
const QColor GivenUpCell(100, 100, 100);

} // namespace

// Records the timeout and sends one echo tagged with the sweep generation and slot, then updates
// the lamps, the progress and the host's cell. The completion comes back later through
// EchoCompleted.
void PingSweep::SendEcho(const QString& address, int slot, const QByteArray& payload, std::int64_t timeoutMs, int pass,
                         bool rePing, bool firstPass)
{
    SweepState& s = Values;
    Ping.PingResultsGrid.SetCellValue(address, ColTimeout, Value(std::int32_t(timeoutMs)));

    // Every send is counted in flight first: its completion, even a refusal, comes later, through
    // the queue, and lowers the count again.
    ++s.InFlightCount;
    ++s.SendsTotal;
    // An address that does not parse goes out to destination 0.
    const std::uint32_t destination = IP_Addresses::ParseDottedQuad(address).value_or(0);
    if (Icmp) {
        Icmp->SendEcho(destination, payload, static_cast<int>(timeoutMs), EchoContext(s.Generation, slot));
    } else {
        // Without a sender, a GeneralFailure reply is queued at once. The send then still goes
        // through PingReplyRoutine, and its in-flight count is taken back there like any other.
        IcmpEchoReply refused;
        refused.Context = EchoContext(s.Generation, slot);
        refused.Destination = destination;
        refused.Status = IcmpStatus::GeneralFailure;
        Pending.push_back(refused);
    }

    // LightLamp queues a return to rest on every call, so the lamp is relit only when its colour
    // differs; otherwise a burst of sends would fill the flash queue.
    if (FlashQueue.LampColour(FlashDisplay::PingLamp) != s.SendingColour)
        FlashQueue.LightLamp(FlashDisplay::PingLamp, s.SendingColour);
    ++s.ProgressCount;
    Progress.SetProgress(s.ProgressCount, s.ProgressMax);
    // The pass caption is set once, by the first pass-1 send of the sweep.
    if (pass == 1 && s.CurrentPass == 0) {
        Progress.SetPass(QStringLiteral(" Pass 1 of 4 - %1x").arg(s.SweepPrefix), s.SendingColour);
        s.CurrentPass = 1;
    }
    // Re-pings take their pass's colour, with the pass clamped to 2..4: pass 3 paints
    // PassColours[1], and pass 1 paints PassColours[0]. Neighbour-only hosts keep their own
    // colour.
    if (firstPass)
        PaintHost(slot, s.SendingColour);
    else if (rePing && !NeighbourOnly(address))
        PaintHost(slot, PassColours[std::clamp(pass, 2, 4) - 2]);
}

// Only queues the completion; PingReplyRoutine handles it when DrainCompletions next empties the
// queue.
void PingSweep::EchoCompleted(const IcmpEchoReply& reply)
{
    Pending.push_back(reply);
}

void PingSweep::DrainCompletions()
{
    // A nested call returns at once, so the outer loop keeps taking replies one at a time and in
    // order.
    if (Draining)
        return;
    Draining = true;
    // A pause stops the loop between replies; the rest stays queued for the next drain.
    while (!Pending.empty() && !Values.SweepPaused) {
        const IcmpEchoReply reply = Pending.front();
        Pending.pop_front();
        PingReplyRoutine(reply);
    }
    Draining = false;
}

// Takes one completion and counts it. It updates the host's attempt counts, timings and map cell,
// decides whether to re-ping, re-measure or give up, and hands a first answer over to the device
// list.
void PingSweep::PingReplyRoutine(const IcmpEchoReply& reply)
{
    SweepState& s = Values;
    // The context carries the slot in its low 16 bits and the sweep generation above them.
    const int slot = static_cast<int>(reply.Context & 0xffff);
    const auto generation = static_cast<std::uint32_t>(reply.Context >> 16);
    // An echo of an earlier sweep says nothing about the host of that number in this one, and is
    // none of the echoes this sweep waits for.
    if (generation != s.Generation)
        return;
    --s.InFlightCount;
    ++s.ProgressCount;
    // A slot outside the range still lowers the in-flight count and advances progress before it is
    // dropped.
    if (slot < 1 || slot > SendOrder::HostsPerPrefix)
        return;

    s.InReplyRoutine = true;
    // Dimmed with SetLamp, which queues nothing.
    FlashQueue.SetLamp(FlashDisplay::TimeoutLamp, SweepPanel::RestColour);
    FlashQueue.SetLamp(FlashDisplay::PingLamp, SweepPanel::RestColour);
    const std::int64_t replyMs = reply.RoundTripMs;
    const QString address = s.SweepPrefix + QString::number(slot);
    const std::int64_t now = Now();
    Grid& r = Ping.PingResultsGrid;

    // A success stamps PendingARPReadTick. The first reply more than DeferredArpReadMs later,
    // either way round, reads the neighbour table unless the first pass is running. The stamp is
    // cleared whether or not the read ran.
    if (s.PendingARPReadTick != 0 && std::abs(now - s.PendingARPReadTick) > DeferredArpReadMs) {
        if (!s.FirstPassRunning)
            ReadARPTable();
        s.PendingARPReadTick = 0;
    }

    // A general failure (an echo that could not be sent) counts as a failed attempt like any other.
    const bool success = reply.Status == IcmpStatus::Success;
    // answers is the host's success count before this reply; it is raised only on success.
    int answers = static_cast<int>(Ping.Number(address, AttemptsOkCol));
    if (success) {
        s.PendingARPReadTick = now;
        ++answers;
        r.SetCellValue(address, AttemptsOkCol, Value(std::int32_t(answers)));
        // Only the first answer lights the reply lamp, so steady replies from known hosts do not
        // keep queueing lamp entries.
        if (answers == 1)
            FlashQueue.LightLamp(FlashDisplay::ReplyLamp, ReplyLampColour);
        Ping.RePingOkGrid.RemoveRow(address);
        const ReplyStatistics::ReplyTimeChanges changed =
            ReplyStatistics::TakeReplyTime(s.Times, replyMs, answers == 1, LocalAddresses.contains(address));
        if (changed.Lowest)
            UpdateStatistic("LowestReplyMs");
        if (changed.Highest)
            UpdateStatistic("HighestReplyMs");
        // First answer: the cell turns white at once and is queued for the delayed flash, and the
        // data size it came with is kept.
        if (answers == 1) {
            s.LastNewHostTick = now;
            if (s.AutoSpeedOn)
                AdjustSpeed();
            r.SetRowVisible(address, true);
            PaintHost(slot, FirstReplyCell);
            FlashQueue.QueueHost(slot);
            r.SetCellValue(address, FirstDatasize, Value(std::int32_t(reply.DataSize)));
        } else if (answers == 2 && !FlashQueue.HoldsHost(slot)) {
            PaintHost(slot, SecondReplyCell);
        }
    } else {
        // Relit only when not already lit, like the ping lamp.
        if (FlashQueue.LampColour(FlashDisplay::TimeoutLamp) != TimeoutLampColour)
            FlashQueue.LightLamp(FlashDisplay::TimeoutLamp, TimeoutLampColour);
        // Bad attempts count only for hosts that never answered; a host that has answered keeps
        // its count and takes the jitter branch below.
        if (answers == 0) {
            const int bad = static_cast<int>(Ping.Number(address, AttemptsBadCol)) + 1;
            r.SetCellValue(address, AttemptsBadCol, Value(std::int32_t(bad)));
            // A host the neighbour table knows, silent to every pass: it goes over as not pingable.
            if (bad == s.PassCount && r.RowVisible(address)) {
                const QString mac = Ping.MACacheGrid.CellText(address, MAColMAC).value_or(QString());
                Ping.PingList1 << address + u' ' + mac + QStringLiteral(" *");
                AddIPAssetSurrogate(address, mac, false);
            }
        }
    }

    if (s.SweepAborted) {
        Progress.SetPass(SweepPanel::AbortingCaption, SweepPanel::AbortingColour);
        PaintHost(slot, SweepPanel::AbortingColour);
    } else if (!success) {
        // Read again because, for a silent host, it now includes this failure.
        const int bad = static_cast<int>(Ping.Number(address, AttemptsBadCol));
        const bool neighbourOnly = NeighbourOnly(address);
        if (!neighbourOnly)
            PaintHost(slot, FailedCell);
        // With PassCount 4, a silent host is re-pinged after each of its first three failures and
        // given up on the fourth.
        if (bad < s.PassCount) {
            if (answers > 0) {
                const int jitterTries = static_cast<int>(Ping.Number(address, AttemptsJitCol));
                // A host that answered before gets at most three re-measures at its biggest
                // payload size; the next failure gives it up.
                if (jitterTries < 3) {
                    r.SetCellValue(address, AttemptsJitCol, Value(std::int32_t(jitterTries + 1)));
                    Ping.QueueRemeasure(address, static_cast<int>(Ping.Number(address, BiggestSizeCol)));
                } else {
                    PaintHost(slot, GivenUpCell);
                }
            } else {
                Ping.QueueRePing(address);
            }
        } else if (!neighbourOnly) {
            PaintHost(slot, GivenUpCell);
        }
    } else {
        // The previous timings, size and TTL guess are read from the grid and combined with this
        // reply by TakeSuccess, and the results are written back. failures counts bad attempts
        // plus jitter re-measures.
        ReplyStatistics::HostReplyCells cells;
        cells.HighMS = Ping.Number(address, HighMSCol);
        cells.LowMS = Ping.Number(address, LowMSCol);
        cells.MS = {Ping.Number(address, MS1Col), Ping.Number(address, MS2Col), Ping.Number(address, MS3Col),
                    Ping.Number(address, MS4Col)};
        cells.BiggestSize = Ping.Number(address, BiggestSizeCol);
        ReplyStatistics::TTLGuess previous;
        previous.InitialTTL = Ping.Number(address, RealTTLCol);
        previous.SystemText = Ping.Text(address, TTLOSCol);
        const std::int64_t failures = Ping.Number(address, AttemptsBadCol) + Ping.Number(address, AttemptsJitCol);
        const ReplyStatistics::HostReplyStatistics stats = ReplyStatistics::TakeSuccess(
            cells, {reply.Ttl, replyMs, reply.DataSize}, answers, failures, previous);
        r.SetCellValue(address, ReplyTTLCol, Value(std::int32_t(reply.Ttl)));
        r.SetCellValue(address, RealTTLCol, Value(std::int32_t(stats.TTL.InitialTTL)));
        r.SetCellValue(address, TTLOSCol, Value(stats.TTL.SystemText));
        r.SetCellExtraIconList(address, TTLOSCol, 1);
        r.SetCellExtraIcon(address, TTLOSCol, stats.TTL.IconKey);
        r.SetCellValue(address, TTLHopsCol, Value(std::int32_t(stats.TTL.Hops)));
        r.SetCellValue(address, HighMSCol, Value(std::int32_t(cells.HighMS)));
        r.SetCellValue(address, LowMSCol, Value(std::int32_t(cells.LowMS)));
        r.SetCellValue(address, RangeCol, Value(std::int32_t(stats.Range)));
        r.SetCellValue(address, BiggestSizeCol, Value(std::int32_t(cells.BiggestSize)));
        const QString* sampleCols[] = {&MS1Col, &MS2Col, &MS3Col, &MS4Col};
        for (int i = 0; i < 4; ++i)
            r.SetCellValue(address, *sampleCols[i], Value(std::int32_t(cells.MS[std::size_t(i)])));
        r.SetCellValue(address, JitterCol, Value(std::int32_t(stats.Jitter)));
        r.SetCellValue(address, MSTotalCol, Value(std::int32_t(stats.Total)));
        r.SetCellValue(address, IsWiFiCol, Value(stats.WiFi.Text));
        r.SetCellExtraIconList(address, IsWiFiCol, 1);
        r.SetCellExtraIcon(address, IsWiFiCol, stats.WiFi.IconKey);
    }

    // Every completion, whether it succeeded or not, leaves its status, its request id and, when
    // given, the replying address.
    r.SetCellValue(address, ReplyStatCol, Value(std::int32_t(reply.Status)));
    if (reply.Address != 0)
        r.SetCellValue(address, ReplyIPCol, Value(NeighbourTable::Ipv4Text(reply.Address)));
    r.SetCellValue(address, StatBlockCol, Value(static_cast<double>(reply.RequestId)));

    // A first answer goes over at once when its MAC is known (or the table is not being read);
    // while the table is still filling, one more 1-byte echo gives the reader time to see it. The
    // table never holds this computer's own addresses, so they go over at once too.
    if (success && answers == 1 && !s.SweepAborted) {
        if (Ping.MACacheGrid.RowIndex(address) > 0 || !Reader.CheckingOn() || LocalAddresses.contains(address)) {
            const QString mac = Ping.MACacheGrid.CellText(address, MAColMAC).value_or(QString());
            // A MAC equal to the reader's SharedMAC is not handed over here.
            if (Reader.SharedMAC().isEmpty() || Reader.SharedMAC() != mac) {
                Ping.PingList1 << address + u' ' + mac;
                AddIPAssetSurrogate(address, mac, true);
            }
        } else if (Reader.EntriesSeen()) {
            Ping.QueueRemeasure(address, 1);
        }
    }
    Progress.SetProgress(s.ProgressCount, s.ProgressMax);
    s.InReplyRoutine = false;
}

// Reads the neighbour table through the reader and rebuilds the duplicate-MAC grid. It then fills
// in MAC, vendor and country for each listed host that has a results row, and sets the ARP lamp
// colour.
void PingSweep::ReadARPTable()
{
    // A read asked for while one runs (from a hand-over it made) is skipped.
    if (ReadingArp || !Reader.CheckingOn())
        return;
    ReadingArp = true;
    const ArpReadResult result =
        Reader.Read(Now(), [this](int host) { return Ping.Number(Values.SweepPrefix + QString::number(host), AttemptsOkCol) > 0; });
    Grid& r = Ping.PingResultsGrid;
    // Cleared and refilled on each read, so it shows only the counts from the latest read.
    Ping.DupeMACGrid.Clear();
    for (const ArpTableReader::MACCount& count : Reader.LastMACCounts()) {
        if (Ping.DupeMACGrid.AddRow(count.MAC) <= 0)
            continue;
        Ping.DupeMACGrid.SetCellValue(count.MAC, DupeMACCol, Value(count.MAC));
        Ping.DupeMACGrid.SetCellValue(count.MAC, DupeCntCol, Value(std::int32_t(count.Count)));
    }
    for (const ArpHost& host : result.Hosts) {
        const QString& address = host.Address;
        // Hosts without a results row are ignored. Those with one become visible, which lets a
        // silent host later be handed over as not pingable.
        if (r.RowIndex(address) == 0)
            continue;
        r.SetRowVisible(address, true);
        // A newly cached host gets its MAC cache row once, its MAC and vendor, and a flag icon
        // when the country is known. Its country is also saved for the flag shown at hand-over.
        if (host.NewlyCached) {
            if (Ping.MACacheGrid.AddRow(address) > 0) {
                Ping.MACacheGrid.SetCellValue(address, IPColMAC, Value(address));
                Ping.MACacheGrid.SetCellValue(address, MAColMAC, Value(host.MAC));
                Ping.MACacheGrid.SetCellValue(address, NICColMAC, Value(std::int32_t(host.InterfaceIndex)));
            }
            r.SetCellValue(address, MACAddrCol, Value(host.MAC));
            r.SetCellValue(address, MACVendCol, Value(host.Vendor.Brand));
            if (!host.Vendor.Brand.isEmpty())
                r.SetCellExtraIcon(address, MACVendCol, host.Vendor.Brand + QStringLiteral("16"));
            if (!host.Vendor.Country.isEmpty()) {
                r.SetCellIconList(address, MACVendCol, 3);
                r.SetCellIcon(address, MACVendCol, host.Vendor.Country);
            }
            Countries[std::size_t(host.HostNumber)] = host.Vendor.Country;
            if (host.HandOver()) {
                Ping.PingList1 << address + u' ' + host.MAC;
                AddIPAssetSurrogate(address, host.MAC, true);
            }
        } else if (r.CellText(address, MACAddrCol).value_or(QString()).isEmpty() && !host.MAC.isEmpty()) {
            const MACVendor vendor = Link.Vendors.Lookup(host.MAC);
            r.SetCellValue(address, MACAddrCol, Value(host.MAC));
            r.SetCellValue(address, MACVendCol, Value(vendor.Brand));
            Countries[std::size_t(host.HostNumber)] = vendor.Country;
        }
        if (host.Answered) {
            Ping.MACacheGrid.SetCellValue(address, RepliedColMAC, Value(true));
            Ping.MACacheGrid.SetCellBackColor(address, RepliedColMAC, RepliedColour);
        } else if (Ping.Number(address, AttemptsOkCol) == 0) {
            Ping.MACacheGrid.SetCellValue(address, RepliedColMAC, Value(false));
            Ping.MACacheGrid.SetCellBackColor(address, RepliedColMAC, NeighbourOnlyColour);
            PaintHost(host.HostNumber, NeighbourOnlyColour);
        }
    }
    // The ARP lamp shows the reader's state after this read.
    switch (Reader.Activity()) {
    case ArpActivity::Waiting:
        Progress.SetArpColour(SweepPanel::ArpWaitingColour);
        break;
    case ArpActivity::Seen:
        Progress.SetArpColour(SweepPanel::ArpSeenColour);
        break;
    case ArpActivity::Off:
        Progress.SetArpColour(SweepPanel::ArpOffColour);
        break;
    }
    ReadingArp = false;
}

// Hands one found host to the engine as a discovery record, queued for live scans when pingable
// and for the stealth check otherwise, then updates the IP map and the browser.
void PingSweep::AddIPAssetSurrogate(const QString& address, const QString& mac, bool pingable)
{
    SweepState& s = Values;
    Grid& r = Ping.PingResultsGrid;
    if (s.SweepAborted)
        return;
    // One hand-over per host and sweep: a second would count it twice.
    if (r.RowIndex(address) > 0 && !r.CellText(address, PingGridAddedCol).value_or(QString()).isEmpty())
        return;
    const QString prefix = IP_Addresses::IPPrefixOf(address, 0);
    // The host is marked before the record is built, so a host whose record cannot be made is not
    // tried again this sweep.
    r.SetCellValue(address, PingGridAddedCol, Value(true));
    s.HandedOverAny = true;

    DiscoveryRecord::SweptHost host;
    host.Address = address;
    host.MAC = mac;
    host.RowMAC = Ping.Text(address, MACAddrCol);
    host.Pingable = pingable;
    // Reply time and TTL are passed only for a host that has answered.
    if (Ping.Number(address, AttemptsOkCol) > 0) {
        host.FirstReplyMs = static_cast<std::int32_t>(Ping.Number(address, MS1Col));
        host.ReplyTTL = static_cast<std::int32_t>(Ping.Number(address, ReplyTTLCol));
    }
    host.Vendor = Ping.Text(address, MACVendCol);
    const std::optional<DiscoveryRecord> record = DiscoveryRecord::ForSweptHost(host, OleDate::Now());
    if (!record)
        return;

    const ScanQueue queue = pingable ? ScanQueue::LiveScans : ScanQueue::StealthCheck;
    const int row = Link.Engine.HostFound(prefix, address, record, queue, SweptTally::Add, TaskOrigin::Scan);
    emit HostHandedOver(address, pingable);
    // With no row, the work ends after the signal, leaving nothing to paint or flag.
    if (row == 0)
        return;
    const int hostNumber = IP_Addresses::LastOctetOf(address);
    // The IP map shows the new device as a repaint would: queued for its probe.
    if (prefix == Link.Engine.IPMapGroup())
        IPMap::PaintIPMapHost(Link.Cells.MiniIPGrid, hostNumber, IPMap::LiveScan);
    // Countries holds what ReadARPTable stored for this host number; the check keeps the index
    // within 1..255.
    if (hostNumber > 0 && hostNumber < 256 && !Countries[std::size_t(hostNumber)].isEmpty())
        Link.Browser.ShowCountryFlag(row, Countries[std::size_t(hostNumber)]);
    Link.Browser.SortGroup(prefix, false);
}
