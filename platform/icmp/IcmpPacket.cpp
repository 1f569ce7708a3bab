/*
 * Builds ICMP echo requests and classifies received ICMP data as plain bytes, with no socket
 * involved. ParseIpPacket checks the outer IPv4 header and passes the ICMP part to
 * ParseIcmpMessage. ParseIcmpMessage verifies the checksum, then either reads an echo reply's
 * identifier and sequence or, for the four error types, reads the quoted IP header and echo
 * request to recover that request's identifier, sequence and destination. StatusOfError maps an
 * error's type and code to an IcmpStatus number. Every multi-byte field is read big-endian into
 * host order.
 */
#include "platform/icmp/IcmpPacket.h"

#include "platform/icmp/IcmpEchoReply.h"

namespace IcmpPacket {

namespace {

// Callers check the size first; for example, bytes 0x12, 0x34 give 0x1234.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

struct IpHeader {
    std::size_t Length = 0;      // header bytes, options included
    std::size_t TotalLength = 0; // header and payload, as the header states it
    std::uint8_t Protocol = 0;
    std::uint8_t Ttl = 0;
    std::uint32_t Source = 0;
    std::uint32_t Destination = 0;
    // True when the fragment offset is zero; later fragments carry no ICMP header to read.
    bool FirstFragment = true;
};

constexpr std::uint8_t IcmpProtocol = 1;

// Reads an IPv4 header. A quoted header (inside an ICMP error) is often followed by fewer bytes
// than its total length says, so only the outer packet is held to that length.
std::optional<IpHeader> ReadIpHeader(std::span<const std::uint8_t> bytes)
{
    // The high nibble of the first byte is the IP version; only IPv4 is read.
    if (bytes.size() < MinIpHeaderSize || (bytes[0] >> 4) != 4)
        return std::nullopt;
    IpHeader header;
    // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes, and 0x4F gives 60 with
    // options.
    header.Length = std::size_t(bytes[0] & 0x0F) * 4;
    if (header.Length < MinIpHeaderSize || header.Length > bytes.size())
        return std::nullopt;
    header.TotalLength = Read16(bytes, 2);
    // The mask drops the three flag bits and keeps the 13-bit offset, so a header with only DF set
    // (0x4000) still counts as a first fragment.
    header.FirstFragment = (Read16(bytes, 6) & 0x1FFF) == 0;
    header.Ttl = bytes[8];
    header.Protocol = bytes[9];
    header.Source = Read32(bytes, 12);
    header.Destination = Read32(bytes, 16);
    return header;
}

// An error carries the IP header of the datagram that caused it and at least its first 8 bytes;
// only errors about our own echo requests (ICMP type 8) matter.
std::optional<Message> ReadQuotedEchoRequest(std::span<const std::uint8_t> quoted, std::uint8_t type, std::uint8_t code)
{
    auto inner = ReadIpHeader(quoted);
    if (!inner || inner->Protocol != IcmpProtocol || !inner->FirstFragment)
        return std::nullopt;
    // The echo request starts after the quoted header's options, not always at byte 20.
    auto request = quoted.subspan(inner->Length);
    // Only the quoted request's 8-byte header is needed; its payload may be cut off.
    if (request.size() < HeaderSize || request[0] != EchoRequestType || request[1] != 0)
        return std::nullopt;
    Message message;
    message.Kind = MessageKind::Error;
    message.Type = type;
    message.Code = code;
    message.Identifier = Read16(request, 4);
    message.Sequence = Read16(request, 6);
    message.QuotedDestination = inner->Destination;
    return message;
}

bool IsErrorType(std::uint8_t type)
{
    return type == DestinationUnreachableType || type == TimeExceededType || type == ParameterProblemType ||
           type == SourceQuenchType;
}

} // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> bytes)
{
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // Sums big-endian 16-bit words in a 32-bit accumulator, so carries are kept until folding.
    for (; i + 1 < bytes.size(); i += 2)
        sum += Read16(bytes, i);
    // An odd last byte is the high half of a word: three bytes 01 02 03 add 0x0102 + 0x0300.
    if (i < bytes.size())
        sum += std::uint32_t(bytes[i]) << 8;
    // Folds carries back in; 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::vector<std::uint8_t> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> payload)
{
    // The vector starts zeroed, so the checksum field counts as zero while the checksum is
    // computed.
    std::vector<std::uint8_t> packet(HeaderSize + payload.size());
    packet[0] = EchoRequestType;
    packet[1] = 0;
    packet[4] = static_cast<std::uint8_t>(identifier >> 8);
    packet[5] = static_cast<std::uint8_t>(identifier);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + HeaderSize);
    const std::uint16_t sum = Checksum(packet);
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    return packet;
}

std::optional<Message> ParseIcmpMessage(std::span<const std::uint8_t> message)
{
    // A message with a correct checksum sums to zero with its checksum field included, so any
    // other result means corrupt data.
    if (message.size() < HeaderSize || Checksum(message) != 0)
        return std::nullopt;
    const std::uint8_t type = message[0];
    const std::uint8_t code = message[1];
    if (type == EchoReplyType) {
        if (code != 0)
            return std::nullopt;
        Message reply;
        reply.Kind = MessageKind::EchoReply;
        reply.Identifier = Read16(message, 4);
        reply.Sequence = Read16(message, 6);
        reply.DataSize = message.size() - HeaderSize;
        return reply;
    }
    if (IsErrorType(type))
        return ReadQuotedEchoRequest(message.subspan(HeaderSize), type, code);
    return std::nullopt;
}

std::optional<Message> ParseIpPacket(std::span<const std::uint8_t> packet)
{
    auto header = ReadIpHeader(packet);
    // TotalLength must cover the header and fit within the bytes read; padding after it is then
    // ignored.
    if (!header || header->Protocol != IcmpProtocol || !header->FirstFragment ||
        header->TotalLength < header->Length || header->TotalLength > packet.size())
        return std::nullopt;
    auto message = ParseIcmpMessage(packet.subspan(header->Length, header->TotalLength - header->Length));
    if (!message)
        return std::nullopt;
    // Only a whole datagram has these, so ParseIcmpMessage alone leaves them at 0 and -1.
    message->Source = header->Source;
    message->Ttl = header->Ttl;
    return message;
}

int StatusOfError(std::uint8_t type, std::uint8_t code)
{
    switch (type) {
    case DestinationUnreachableType:
        switch (code) {
        case 0:  // network unreachable
        case 6:  // destination network unknown
        case 9:  // network administratively prohibited
        case 11: // network unreachable for the type of service
            return IcmpStatus::DestinationNetUnreachable;
        case 2:
            return IcmpStatus::DestinationProtocolUnreachable;
        case 3:
            return IcmpStatus::DestinationPortUnreachable;
        case 4:
            return IcmpStatus::PacketTooBig;
        case 5:
            return IcmpStatus::BadRoute;
        // Code 1 and every code not listed above end here.
        default: // host unreachable, unknown, prohibited, and the rest
            return IcmpStatus::DestinationHostUnreachable;
        }
    case TimeExceededType:
        // Code 1 is reassembly time exceeded; code 0 and any other code count as expiry in
        // transit.
        return code == 1 ? IcmpStatus::TtlExpiredInReassembly : IcmpStatus::TtlExpiredInTransit;
    case ParameterProblemType:
        return IcmpStatus::ParameterProblem;
    case SourceQuenchType:
        return IcmpStatus::SourceQuench;
    default:
        return IcmpStatus::GeneralFailure;
    }
}

} // namespace IcmpPacket
