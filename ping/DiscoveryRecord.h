#pragma once
// What discovery learned about one host, as the network browser's row routine and the host's probe
// task receive it. The probe task's argument is the record as a Value array of 11 slots (0 to 10),
// the fields of the scanner's sweep table (ProbeProtocol::SweepField), which the scanner reads it
// by. A slot that no builder filled is the empty Value, which differs from an empty text.

#include "core/OleDate.h"
#include "core/Value.h"
#include "scanner/ProbeProtocol.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class DiscoveryRecord {
public:
    // The record's own builders write: IcmpStatus 16-bit, StatusSuccess or StatusTimedOut; ReplyMs
    // -1 and ReplyTTL empty for a host that never answered; Found True; Tries 16-bit.
    using Slot = ProbeProtocol::SweepField::Field;
    using enum ProbeProtocol::SweepField::Field;
    static constexpr int SlotCount = ProbeProtocol::SweepField::Count;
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
