// Any host can send us ICMP, and a raw ICMP socket reads every ICMP packet the machine receives:
// reading one never reaches past its end, and what it gives is consistent with its bytes.

#include "FuzzInput.h"

#include "platform/icmp/IcmpPacket.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input, so reads beyond it are caught.
    const std::vector<std::uint8_t> packet(data, data + size);

    if (const auto message = IcmpPacket::ParseIpPacket(packet)) {
        const std::size_t header = std::size_t(packet[0] & 0x0F) * 4;
        FuzzInput::Require(size >= header + IcmpPacket::HeaderSize, "an IP header and an ICMP header were there");
        FuzzInput::Require(message->Ttl == packet[8], "the TTL is the IP header's");
        FuzzInput::Require(message->DataSize + IcmpPacket::HeaderSize + header <= size, "echoed data lies inside");
        if (message->Kind == IcmpPacket::MessageKind::Error)
            FuzzInput::Require(message->DataSize == 0, "errors carry no echoed data");
    }

    if (const auto message = IcmpPacket::ParseIcmpMessage(packet)) {
        FuzzInput::Require(IcmpPacket::Checksum(packet) == 0, "only messages with a correct checksum are read");
        if (message->Kind == IcmpPacket::MessageKind::EchoReply) {
            FuzzInput::Require(message->DataSize == size - IcmpPacket::HeaderSize, "echo data is the rest");
            FuzzInput::Require(message->Identifier == ((packet[4] << 8) | packet[5]), "identifier from bytes 4-5");
            FuzzInput::Require(message->Sequence == ((packet[6] << 8) | packet[7]), "sequence from bytes 6-7");
        } else {
            FuzzInput::Require(size >= IcmpPacket::HeaderSize + IcmpPacket::MinIpHeaderSize + IcmpPacket::HeaderSize,
                               "an error quotes an IP header and 8 bytes");
            const int status = IcmpPacket::StatusOfError(message->Type, message->Code);
            FuzzInput::Require(status > 11000 && status <= 11050, "errors map to failure statuses");
        }
    }

    // The request we build from any payload is one the reader would take for an echo of itself,
    // once its type is turned into a reply and the checksum set again.
    const std::size_t payloadSize = size > 64 ? 64 : size;
    auto request = IcmpPacket::BuildEchoRequest(0x1234, 0x5678, std::span(packet.data(), payloadSize));
    request[0] = IcmpPacket::EchoReplyType;
    request[2] = request[3] = 0;
    const auto sum = IcmpPacket::Checksum(request);
    request[2] = static_cast<std::uint8_t>(sum >> 8);
    request[3] = static_cast<std::uint8_t>(sum);
    const auto echoed = IcmpPacket::ParseIcmpMessage(request);
    FuzzInput::Require(echoed && echoed->Sequence == 0x5678 && echoed->DataSize == payloadSize, "our own echo reads back");
    return 0;
}
