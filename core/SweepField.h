#pragma once

// The fields of a data row of the scanner's sweep table (the replies of a "Ping" sub-case, the
// silent addresses of "PSRangeDone"). The discovery record a probe task carries is an array of the
// same 11 slots, so a row and a record read alike.
namespace SweepField {
enum Field : int {
    Address = 0,       // dotted text
    Pingable = 1,      // Boolean
    IcmpStatus = 2,    // the echo's status
    ReplyMs = 3,       // first reply time in ms
    ReplyTTL = 4,      // TTL of the reply
    MAC = 5,           // "AA-BB-CC-DD-EE-FF"
    FoundDate = 6,     // date and time found
    Found = 7,         // Boolean
    MACVendor = 8,     // vendor (brand) of the MAC
    MACVendorDate = 9,
    Tries = 10,        // number of echo tries
};
inline constexpr int Count = 11;
} // namespace SweepField
