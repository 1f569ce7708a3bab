#pragma once
// What one echo request ends with: the status numbers the sweep tests, and the reply's facts.

#include <cstdint>

namespace IcmpStatus {
constexpr int Success = 0;
constexpr int BufferTooSmall = 11001;
constexpr int DestinationNetUnreachable = 11002;
constexpr int DestinationHostUnreachable = 11003;
constexpr int DestinationProtocolUnreachable = 11004;
constexpr int DestinationPortUnreachable = 11005;
constexpr int PacketTooBig = 11009;
constexpr int TimedOut = 11010;
constexpr int BadRequest = 11011;
constexpr int BadRoute = 11012;
constexpr int TtlExpiredInTransit = 11013;
constexpr int TtlExpiredInReassembly = 11014;
constexpr int ParameterProblem = 11015;
constexpr int SourceQuench = 11016;
constexpr int BadDestination = 11018;
constexpr int GeneralFailure = 11050;
} // namespace IcmpStatus

struct IcmpEchoReply {
    std::uint64_t Context = 0;   // the caller's value given with the request
    std::uint64_t RequestId = 0; // a number of its own for every request, never 0
    int Status = IcmpStatus::GeneralFailure;
    std::uint32_t RoundTripMs = 0; // whole milliseconds, 0 below one
    std::uint16_t DataSize = 0;    // bytes of echoed data
    std::uint8_t Ttl = 0;          // time to live of the reply as it arrived
    std::uint32_t Address = 0;     // replying address, host byte order: the host, or the router of an error
    std::uint32_t Destination = 0; // where the request went, host byte order
};
