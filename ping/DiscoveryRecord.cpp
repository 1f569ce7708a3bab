/*
 * Builds the 11-slot record that discovery hands to the browser's row routine and to probe tasks,
 * and converts it to and from a Value array. ForSweptHost checks the address, then fills the slots
 * from what the sweep learned; ForPresenceCheck sets only the status. ToValueArray writes an array
 * with bounds 0 to SlotCount - 1, which is exactly the shape FromValue accepts back.
 */
#include "ping/DiscoveryRecord.h"

#include "core/IP_Addresses.h"
#include "core/MACText.h"

std::optional<DiscoveryRecord> DiscoveryRecord::ForSweptHost(const SweptHost& host, OleDate now)
{
    const auto address = IP_Addresses::ParseDottedQuad(host.Address);
    if (!address)
        return std::nullopt;
    DiscoveryRecord record;
    record[Address] = host.Address;
    record[Pingable] = host.Pingable;
    record[IcmpStatus] = host.Pingable ? StatusSuccess : StatusTimedOut;
    // A host with no first reply time gets NoReplyMs, so the slot always holds a number.
    record[ReplyMs] = host.FirstReplyMs.value_or(NoReplyMs);
    if (host.ReplyTTL)
        record[ReplyTTL] = *host.ReplyTTL;
    // The caller's MAC wins; the sweep row's MAC is used only when the caller's normalises to
    // empty.
    QString mac = MACText::Normalise(host.MAC);
    if (mac.isEmpty())
        mac = MACText::Normalise(host.RowMAC);
    // Slot 5 stays empty rather than holding a text that names no hardware address.
    if (!mac.isEmpty())
        record[MAC] = mac;
    record[FoundDate] = now;
    record[Found] = true;
    record[MACVendor] = host.Vendor;
    record[MACVendorDate] = QString();
    record[Tries] = std::int16_t(1);
    return record;
}

DiscoveryRecord DiscoveryRecord::ForPresenceCheck()
{
    DiscoveryRecord record;
    record[IcmpStatus] = StatusTimedOut;
    return record;
}

std::optional<DiscoveryRecord> DiscoveryRecord::FromValue(const Value& value)
{
    const ValueArray* array = value.Array();
    // An array with any other shape is rejected whole, for example one with 10 items or a lower
    // bound of 1, rather than copied in part.
    if (!array || !array->Dimensioned || array->LowerBound != 0 || array->Items.size() != std::size_t(SlotCount))
        return std::nullopt;
    DiscoveryRecord record;
    for (int i = 0; i < SlotCount; ++i)
        record.Slots[std::size_t(i)] = array->Items[std::size_t(i)];
    return record;
}

ValueArray DiscoveryRecord::ToValueArray() const
{
    ValueArray array = ValueArray::Sized(0, SlotCount - 1);
    for (int i = 0; i < SlotCount; ++i)
        array.Items[std::size_t(i)] = Slots[std::size_t(i)];
    return array;
}
