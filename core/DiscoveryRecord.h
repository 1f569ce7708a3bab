#pragma once
// What discovery learned about one host: the facts the network browser's row shows and the probe
// task hands the scanner. A sweep fills it; the scanner's own sweep reports its hosts as the same
// fields. A field left unset is no fact at all, which differs from an empty text: the row then
// shows an empty cell, and the scanner reads "not given".

#include "core/OleDate.h"

#include <QString>

#include <cstdint>
#include <optional>

struct DiscoveryRecord {
    static constexpr std::int16_t StatusSuccess = 0;
    static constexpr std::int16_t StatusTimedOut = 11010;
    static constexpr std::int32_t NoReplyMs = -1;

    // Dotted text; "" in a presence check of a silent network.
    QString Address = QString();
    // The host answered an echo.
    bool Pingable = false;
    // The echo's status.
    std::optional<std::int16_t> IcmpStatus = std::nullopt;
    // First reply time; NoReplyMs for a host that never answered.
    std::optional<std::int32_t> ReplyMs = std::nullopt;
    std::optional<std::int32_t> ReplyTTL = std::nullopt;
    // "AA-BB-CC-DD-EE-FF".
    std::optional<QString> MAC = std::nullopt;
    // Date and time found.
    std::optional<OleDate> FoundDate = std::nullopt;
    bool Found = false;
    // Vendor (brand) of the MAC.
    std::optional<QString> MACVendor = std::nullopt;
    std::optional<QString> MACVendorDate = std::nullopt;
    // Number of echo tries.
    std::optional<std::int16_t> Tries = std::nullopt;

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

    // The record of a host the local sweep hands over. A host that never answered an echo (found
    // only in the neighbour table) is told to the scanner as not pingable with the timed-out status,
    // so it probes the host without relying on ping. nullopt when the address is not a strict
    // dotted quad: such a text never becomes a device row or a probe target.
    static std::optional<DiscoveryRecord> ForSweptHost(const SweptHost& host, OleDate now);

    // The record of a presence-check task queued for each address of a network in which the sweep
    // found nothing: only the timed-out status, every other field unset (the address included; the
    // task carries it as its target).
    static DiscoveryRecord ForPresenceCheck();

    friend bool operator==(const DiscoveryRecord&, const DiscoveryRecord&) = default;
};
