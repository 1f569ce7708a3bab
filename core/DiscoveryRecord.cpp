/*
 * Builds the two kinds of DiscoveryRecord the browser and scanner exchange: one from what the
 * local sweep knows of a host, and the bare record of a presence check.
 */
#include "core/DiscoveryRecord.h"

#include "core/IP_Addresses.h"
#include "core/MACText.h"

std::optional<DiscoveryRecord> DiscoveryRecord::ForSweptHost(const SweptHost& host, OleDate now)
{
    const auto address = IP_Addresses::ParseDottedQuad(host.Address);
    if (!address)
        return std::nullopt;
    DiscoveryRecord record;
    record.Address = host.Address;
    record.Pingable = host.Pingable;
    record.IcmpStatus = host.Pingable ? StatusSuccess : StatusTimedOut;
    record.ReplyMs = host.FirstReplyMs.value_or(NoReplyMs);
    record.ReplyTTL = host.ReplyTTL;
    // The caller's MAC wins; the row's MAC is tried only when the caller's text normalises to
    // empty, as it does for a text that is no MAC.
    QString mac = MACText::Normalise(host.MAC);
    if (mac.isEmpty())
        mac = MACText::Normalise(host.RowMAC);
    // Left unset rather than holding a text that names no hardware address.
    if (!mac.isEmpty())
        record.MAC = mac;
    record.FoundDate = now;
    record.Found = true;
    record.MACVendor = host.Vendor;
    // Given as an empty text rather than left unset.
    record.MACVendorDate = QString();
    record.Tries = std::int16_t(1);
    return record;
}

DiscoveryRecord DiscoveryRecord::ForPresenceCheck()
{
    DiscoveryRecord record;
    record.IcmpStatus = StatusTimedOut;
    return record;
}
