#pragma once
// ICMP echo requests built, and ICMP messages read, as plain bytes. The socket layer around them
// only moves datagrams; every decision about what a received packet is happens here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace IcmpPacket {

constexpr std::uint8_t EchoReplyType = 0;
constexpr std::uint8_t DestinationUnreachableType = 3;
constexpr std::uint8_t SourceQuenchType = 4;
constexpr std::uint8_t EchoRequestType = 8;
constexpr std::uint8_t TimeExceededType = 11;
constexpr std::uint8_t ParameterProblemType = 12;
constexpr std::size_t HeaderSize = 8;
constexpr std::size_t MinIpHeaderSize = 20;

enum class MessageKind { EchoReply, Error };

struct Message {
    MessageKind Kind = MessageKind::EchoReply;
    std::uint8_t Type = 0;
    std::uint8_t Code = 0;
    // For an echo reply its own identifier and sequence; for an error those of the echo request it quotes.
    std::uint16_t Identifier = 0;
    std::uint16_t Sequence = 0;
    std::uint32_t Source = 0;            // sender of the message (host order); 0 when no IP header was read
    std::uint32_t QuotedDestination = 0; // errors: where the quoted request was going (host order)
    int Ttl = -1;                        // from the IP header; -1 when there was none
    std::size_t DataSize = 0;            // echo reply: bytes after the ICMP header
};

// Internet checksum (RFC 1071) of the bytes; an odd last byte is padded with zero.
std::uint16_t Checksum(std::span<const std::uint8_t> bytes);

// An echo request (type 8, code 0) with the checksum filled in.
std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> payload);

// A whole IPv4 datagram, as a raw ICMP socket reads it. Gives an echo reply or an error that quotes
// an echo request; anything else, anything truncated or with a bad checksum gives nothing.
std::optional<Message> ParseIpPacket(std::span<const std::uint8_t> packet);

// An ICMP message without its IP header, as a datagram ICMP socket reads it. Source and Ttl stay
// unknown; the socket layer supplies them from the receive call.
std::optional<Message> ParseIcmpMessage(std::span<const std::uint8_t> message);

// The status an ICMP error of this type and code gives the request it quotes.
int StatusOfError(std::uint8_t type, std::uint8_t code);

} // namespace IcmpPacket
