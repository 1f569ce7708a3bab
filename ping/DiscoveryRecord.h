#pragma once
// What discovery learned about one host, as the network browser's row routine and the host's probe
// task receive it. The probe task's argument is the record as a Value array of 11 slots (0 to 10);
// the scanner reads it by slot number, so the slot order is fixed. A slot that no builder filled is
// the empty Value, which differs from an empty text.

#include "core/OleDate.h"
#include "core/Value.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class DiscoveryRecord {
public:
    enum Slot : int {
        Address = 0,     // dotted text
        Pingable = 1,    // Boolean
        IcmpStatus = 2,  // 16-bit: StatusSuccess or StatusTimedOut
        ReplyMs = 3,     // first reply time in ms; -1 for a host that never answered
        ReplyTTL = 4,    // TTL of the reply; empty for a host that never answered
        MAC = 5,         // "AA-BB-CC-DD-EE-FF"
        FoundDate = 6,   // date and time found
        Found = 7,       // Boolean True
        MACVendor = 8,   // vendor (brand) of the MAC
        MACVendorDate = 9,
        Tries = 10,      // 16-bit number of echo tries
    };
    static constexpr int SlotCount = 11;
    static constexpr std::int16_t StatusSuccess = 0;
    static constexpr std::int16_t StatusTimedOut = 11010;
    static constexpr std::int32_t NoReplyMs = -1;

    // What the local sweep knows of a host it hands over.
    struct SweptHost {
        QString Address;
        // The MAC the caller passes; when empty (or not a MAC), the one the sweep's row holds.
        QString MAC;
        QString RowMAC;
        bool Pingable = false;
        std::optional<std::int32_t> FirstReplyMs; // none: never answered
        std::optional<std::int32_t> ReplyTTL;
        QString Vendor;
    };

    DiscoveryRecord() = default;

    // The record of a host the local sweep hands over. A host that never answered an echo (found
    // only in the neighbour table) is told to the scanner as not pingable with the timed-out status,
    // so it probes the host without relying on ping. nullopt when the address is not a strict
    // dotted quad: such a text never becomes a device row or a probe target.
    static std::optional<DiscoveryRecord> ForSweptHost(const SweptHost& host, OleDate now);

    // The record of a presence-check task queued for each address of a network in which the sweep
    // found nothing: only the timed-out status, every other slot empty (the address included; the
    // task carries it as its target).
    static DiscoveryRecord ForPresenceCheck();

    // The record the task argument carries back (slots 0 to 10), or nullopt when the value is not
    // such an array.
    static std::optional<DiscoveryRecord> FromValue(const Value& value);

    const Value& operator[](Slot slot) const { return Slots[std::size_t(slot)]; }
    Value& operator[](Slot slot) { return Slots[std::size_t(slot)]; }

    // The array of 11 slots with lower bound 0, for the row routine and the task argument. Each
    // call makes a copy of its own, so refilling this record later changes no array handed out.
    ValueArray ToValueArray() const;
    Value ToValue() const { return Value(ToValueArray()); }

    friend bool operator==(const DiscoveryRecord&, const DiscoveryRecord&) = default;

private:
    std::array<Value, SlotCount> Slots;
};
