/*
 * Checks the ICMP packet code the echo service uses: the Internet checksum, building echo
 * requests, and parsing raw IP packets or bare datagram-socket ICMP messages into messages matched
 * by identifier and sequence. It also checks that malformed or unrelated packets are rejected and
 * that error type/code pairs map to IcmpStatus values. The two byte tables are baselines. Each
 * rejection case copies one of them and changes one thing in it.
 */
#include "platform/icmp/IcmpEchoReply.h"
#include "platform/icmp/IcmpPacket.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// An echo reply from 127.0.0.5 to 127.0.0.1, TTL 64, identifier 0x1234, sequence 7, data "abcd".
const Bytes EchoReplyPacket = {
    0x45, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, // IP: 32 bytes, TTL 64, ICMP
    0x7F, 0x00, 0x00, 0x05, 0x7F, 0x00, 0x00, 0x01,                         // from 127.0.0.5 to 127.0.0.1
    0x00, 0x00, 0x28, 0xFE, 0x12, 0x34, 0x00, 0x07,                         // echo reply, checksum, id, seq
    'a',  'b',  'c',  'd'};

// Host unreachable from 198.51.100.1 about our echo request to 198.51.100.77 (identifier 0x1234,
// sequence 9), as the kernel sends it when ARP gets no answer.
const Bytes HostUnreachablePacket = {
    0x45, 0xC0, 0x00, 0x38, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, // IP: 56 bytes
    0xC6, 0x33, 0x64, 0x01, 0xC6, 0x33, 0x64, 0x01,                         // from and to 198.51.100.1
    0x03, 0x01, 0xC8, 0xE5, 0x00, 0x00, 0x00, 0x00,                         // type 3 code 1, checksum
    0x45, 0x00, 0x00, 0x24, 0x00, 0x00, 0x40, 0x00, 0x40, 0x01, 0x00, 0x00, // quoted IP header
    0xC6, 0x33, 0x64, 0x01, 0xC6, 0x33, 0x64, 0x4D,                         // to 198.51.100.77
    0x08, 0x00, 0x00, 0x00, 0x12, 0x34, 0x00, 0x09};                        // quoted echo request

TEST(IcmpPacket, ChecksumFollowsRfc1071)
{
    // The worked example of RFC 1071 section 3: the one's complement sum is 0xDDF2.
    const Bytes bytes = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // Checksum returns the one's complement of the folded sum, so a sum of 0xDDF2 gives 0x220D. An
    // empty input sums to 0 and gives 0xFFFF. A lone 0xFF is read as the word 0xFF00, whose
    // complement is 0x00FF.
    EXPECT_EQ(IcmpPacket::Checksum(bytes), 0xFFFF - 0xDDF2);
    EXPECT_EQ(IcmpPacket::Checksum(Bytes{0xFF}), 0x00FF); // odd length pads with zero
    EXPECT_EQ(IcmpPacket::Checksum(Bytes{}), 0xFFFF);
}

TEST(IcmpPacket, BuildsAnEchoRequestWithItsChecksum)
{
    const Bytes payload = {'a', 'b', 'c'};
    const Bytes packet = IcmpPacket::BuildEchoRequest(0xBEEF, 0x0102, payload);
    const Bytes expected = {0x08, 0x00, 0x00, 0x00, 0xBE, 0xEF, 0x01, 0x02, 'a', 'b', 'c'};
    ASSERT_EQ(packet.size(), expected.size());
    EXPECT_TRUE(std::equal(packet.begin() + 4, packet.end(), expected.begin() + 4));
    EXPECT_EQ(packet[0], 8);
    // Summing a packet that includes its correct checksum gives 0xFFFF, whose complement is 0.
    EXPECT_EQ(IcmpPacket::Checksum(packet), 0); // a correct checksum sums to zero
    EXPECT_EQ(IcmpPacket::BuildEchoRequest(1, 2, {}).size(), IcmpPacket::HeaderSize);
}

TEST(IcmpPacket, ReadsAnEchoReplyWithItsIpHeader)
{
    const auto message = IcmpPacket::ParseIpPacket(EchoReplyPacket);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, IcmpPacket::MessageKind::EchoReply);
    EXPECT_EQ(message->Identifier, 0x1234);
    EXPECT_EQ(message->Sequence, 7);
    // Source and Ttl come from the IP header. DataSize counts only what follows the 8-byte ICMP
    // header: 32 total minus 20 IP minus 8 leaves 4.
    EXPECT_EQ(message->Source, 0x7F000005u);
    EXPECT_EQ(message->Ttl, 64);
    EXPECT_EQ(message->DataSize, 4u);
}

TEST(IcmpPacket, ReadsAnErrorByTheRequestItQuotes)
{
    const auto message = IcmpPacket::ParseIpPacket(HostUnreachablePacket);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Kind, IcmpPacket::MessageKind::Error);
    EXPECT_EQ(message->Type, 3);
    EXPECT_EQ(message->Code, 1);
    // For an error, identifier and sequence are read from the quoted echo request, which is how an
    // error is tied to the request it answers. Source is the sender of the error, while
    // QuotedDestination is the address the request went to.
    EXPECT_EQ(message->Identifier, 0x1234);
    EXPECT_EQ(message->Sequence, 9);
    EXPECT_EQ(message->Source, 0xC6336401u);
    EXPECT_EQ(message->QuotedDestination, 0xC633644Du);
    EXPECT_EQ(IcmpPacket::StatusOfError(message->Type, message->Code), IcmpStatus::DestinationHostUnreachable);
}

TEST(IcmpPacket, ReadsADatagramSocketMessageWithoutIpHeader)
{
    // The first 20 bytes are the IP header (header length 5 words), so this leaves only the ICMP
    // message.
    const Bytes icmp(EchoReplyPacket.begin() + 20, EchoReplyPacket.end());
    const auto message = IcmpPacket::ParseIcmpMessage(icmp);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Sequence, 7);
    // Without an IP header there is no sender or TTL to read, and the fields fall back to 0 and
    // -1.
    EXPECT_EQ(message->Source, 0u);
    EXPECT_EQ(message->Ttl, -1);
}

TEST(IcmpPacket, RejectsWhatIsNotAReplyToAnEcho)
{
    struct Case {
        const char* What;
        Bytes Packet;
    };
    // with changes one byte in a copy; cut keeps the first length bytes.
    auto with = [](Bytes packet, std::size_t at, std::uint8_t value) {
        packet[at] = value;
        return packet;
    };
    auto cut = [](const Bytes& packet, std::size_t length) { return Bytes(packet.begin(), packet.begin() + length); };
    // Sets the ICMP checksum right again after a change, so that the change itself is what is rejected.
    auto fixed = [](Bytes packet) {
        // The ICMP checksum sits at bytes 22–23, two bytes into the ICMP message at offset 20. It
        // is zeroed first so the old value does not enter the new sum.
        packet[22] = packet[23] = 0;
        const auto sum = IcmpPacket::Checksum(std::span(packet).subspan(20));
        packet[22] = static_cast<std::uint8_t>(sum >> 8);
        packet[23] = static_cast<std::uint8_t>(sum);
        return packet;
    };
    // Each case breaks one rule and leaves the rest intact. The truncated error gets its IP total
    // length set to 0x37 (55), so the length check passes and only the short quoted request
    // remains to reject.
    const Case cases[] = {
        {"empty", {}},
        {"IP header only", cut(EchoReplyPacket, 20)},
        {"cut inside the ICMP header", cut(EchoReplyPacket, 27)},
        {"shorter than its total length", cut(EchoReplyPacket, 31)},
        {"IPv6 version nibble", with(EchoReplyPacket, 0, 0x65)},
        {"header length below 20", with(EchoReplyPacket, 0, 0x44)},
        {"header length beyond the packet", with(EchoReplyPacket, 0, 0x4F)},
        {"not ICMP", with(EchoReplyPacket, 9, 17)},
        {"later fragment", with(EchoReplyPacket, 7, 0x10)},
        {"bad checksum", with(EchoReplyPacket, 31, 'e')},
        {"echo request", fixed(with(EchoReplyPacket, 20, 8))},
        {"echo reply with a code", fixed(with(EchoReplyPacket, 21, 1))},
        {"error quoting a UDP datagram", fixed(with(HostUnreachablePacket, 37, 17))},
        {"error quoting something not an echo request", fixed(with(HostUnreachablePacket, 48, 0))},
        {"error cut inside the quoted request", fixed(with(cut(HostUnreachablePacket, 55), 3, 0x37))},
        {"error quoting a later fragment", fixed(with(HostUnreachablePacket, 35, 0x20))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(IcmpPacket::ParseIpPacket(c.Packet)) << c.What;
}

TEST(IcmpPacket, MapsErrorsToStatuses)
{
    struct Case {
        std::uint8_t Type, Code;
        int Status;
    };
    // Each code of type 3 maps on its own, except that code 13 also becomes
    // DestinationHostUnreachable.
    const Case cases[] = {
        {3, 0, IcmpStatus::DestinationNetUnreachable},  {3, 1, IcmpStatus::DestinationHostUnreachable},
        {3, 2, IcmpStatus::DestinationProtocolUnreachable}, {3, 3, IcmpStatus::DestinationPortUnreachable},
        {3, 4, IcmpStatus::PacketTooBig},               {3, 13, IcmpStatus::DestinationHostUnreachable},
        {11, 0, IcmpStatus::TtlExpiredInTransit},       {11, 1, IcmpStatus::TtlExpiredInReassembly},
        {12, 0, IcmpStatus::ParameterProblem},          {4, 0, IcmpStatus::SourceQuench},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IcmpPacket::StatusOfError(c.Type, c.Code), c.Status) << int(c.Type) << "/" << int(c.Code);
}

} // namespace
