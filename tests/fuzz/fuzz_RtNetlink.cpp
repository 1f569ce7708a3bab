// Netlink messages are read from the kernel, but the readers must hold on any bytes: a reader takes
// a message only when its header says its kind, its length fits the bytes and the family header is
// there; bytes after the message's own length never change what is read; a message cut short is
// never read; wherever the bytes lie in memory, the same is read. Messages built from fields read
// back exactly those fields, whatever other attributes surround them.
//
// The first input byte chooses the mode: even, the rest is one raw message given to every reader;
// odd, the rest gives the fields of a message that is built and read back.

#include "FuzzInput.h"

#include "platform/netinfo/RtNetlink.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using RtNetlink::AddressMessage;
using RtNetlink::GatewayMessage;
using RtNetlink::LinkMessage;
using RtNetlink::NeighbourMessage;

// Reads four bytes in host byte order through memcpy, so the offset needs no alignment; the caller
// must make sure offset + 4 does not pass the end of the bytes.
std::uint32_t U32At(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Same as U32At but for two bytes, again in host order and with offset + 2 within the bytes.
std::uint16_t U16At(const Bytes& bytes, std::size_t offset)
{
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

// Two empty readings count as equal and a reading never equals an empty one; only the fields
// listed here are compared.
bool Same(const std::optional<NeighbourMessage>& a, const std::optional<NeighbourMessage>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a
        || (a->InterfaceIndex == b->InterfaceIndex && a->State == b->State && a->Address == b->Address
            && a->HardwareAddress == b->HardwareAddress);
}

bool Same(const std::optional<AddressMessage>& a, const std::optional<AddressMessage>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->InterfaceIndex == b->InterfaceIndex && a->PrefixLength == b->PrefixLength && a->Address == b->Address);
}

bool Same(const std::optional<LinkMessage>& a, const std::optional<LinkMessage>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || (a->InterfaceIndex == b->InterfaceIndex && a->Flags == b->Flags && a->Name == b->Name);
}

// Gateways must match one for one in the same order, so a reordered list counts as a different
// reading.
bool Same(const std::vector<GatewayMessage>& a, const std::vector<GatewayMessage>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].InterfaceIndex != b[i].InterfaceIndex || a[i].Gateway != b[i].Gateway || a[i].Metric != b[i].Metric)
            return false;
    }
    return true;
}

// Runs all four readers on one set of bytes, so a single comparison covers every reader at once.
struct Readings {
    std::optional<NeighbourMessage> Neighbour;
    std::optional<AddressMessage> Address;
    std::optional<LinkMessage> Link;
    std::vector<GatewayMessage> Gateways;

    explicit Readings(std::span<const std::uint8_t> message)
        : Neighbour(RtNetlink::ParseNeighbour(message)), Address(RtNetlink::ParseAddress(message)),
          Link(RtNetlink::ParseLink(message)), Gateways(RtNetlink::ParseDefaultRoute(message))
    {
    }
    bool operator==(const Readings& other) const
    {
        return Same(Neighbour, other.Neighbour) && Same(Address, other.Address) && Same(Link, other.Link)
            && Same(Gateways, other.Gateways);
    }
    // True when any reader took the message; an empty gateway list counts as not taken.
    bool Any() const { return Neighbour || Address || Link || !Gateways.empty(); }
};

// The header fields a taken message must show, checked against the raw bytes.
bool WholeMessage(const Bytes& bytes, std::uint16_t type, std::size_t familyHeader)
{
    // This guard has to come first, because both U32At and U16At below read inside the netlink
    // header.
    if (bytes.size() < sizeof(nlmsghdr) + familyHeader)
        return false;
    const std::uint32_t length = U32At(bytes, 0);
    // The length and the type sit at offsets 0 and 4 of nlmsghdr. A length below header plus
    // family header, or above the bytes held, means the message is not whole.
    return U16At(bytes, 4) == type && length >= sizeof(nlmsghdr) + familyHeader && length <= bytes.size();
}

void CheckRaw(const Bytes& bytes)
{
    const Readings read(bytes);
    // Top is where the family header starts, right after nlmsghdr.
    constexpr std::size_t Top = sizeof(nlmsghdr);
    if (read.Neighbour) {
        FuzzInput::Require(WholeMessage(bytes, RTM_NEWNEIGH, sizeof(ndmsg)), "a neighbour is a whole RTM_NEWNEIGH");
        FuzzInput::Require(bytes[Top] == AF_INET, "neighbours are IPv4");
        // In ndmsg the interface index sits at offset 4 and the state at offset 8. WholeMessage
        // has already proved that both lie within the bytes.
        FuzzInput::Require(read.Neighbour->InterfaceIndex == int(U32At(bytes, Top + 4)), "the neighbour's interface");
        FuzzInput::Require(read.Neighbour->State == U16At(bytes, Top + 8), "the neighbour's state");
        // The sum counts the family header, a 4-byte attribute header for the hardware address and
        // 8 more bytes, the size of one 4-byte address attribute. Only then must it fit inside the
        // message's own length.
        FuzzInput::Require(read.Neighbour->HardwareAddress.empty()
                               || read.Neighbour->HardwareAddress.size() + 8 + 4 + Top + sizeof(ndmsg) <= U32At(bytes, 0),
                           "the hardware address lies within the message");
    }
    if (read.Address) {
        FuzzInput::Require(WholeMessage(bytes, RTM_NEWADDR, sizeof(ifaddrmsg)), "an address is a whole RTM_NEWADDR");
        FuzzInput::Require(bytes[Top] == AF_INET, "addresses are IPv4");
        // In ifaddrmsg the prefix length is byte 1 and the interface index starts at byte 4.
        FuzzInput::Require(read.Address->PrefixLength == bytes[Top + 1], "the prefix length is the message's");
        FuzzInput::Require(read.Address->InterfaceIndex == int(U32At(bytes, Top + 4)), "the address's interface");
    }
    if (read.Link) {
        FuzzInput::Require(WholeMessage(bytes, RTM_NEWLINK, sizeof(ifinfomsg)), "a link is a whole RTM_NEWLINK");
        FuzzInput::Require(read.Link->InterfaceIndex == int(U32At(bytes, Top + 4)), "the link's index");
        // In ifinfomsg the index is at offset 4 and the flags at offset 8.
        FuzzInput::Require(read.Link->Flags == U32At(bytes, Top + 8), "the link's flags");
        for (char c : read.Link->Name)
            FuzzInput::Require(c != '\0', "a link name stops at its first NUL");
        FuzzInput::Require(read.Link->Name.empty() || read.Link->Name.size() + 4 + Top + sizeof(ifinfomsg) <= U32At(bytes, 0),
                           "the name lies within the message");
    }
    if (!read.Gateways.empty()) {
        FuzzInput::Require(WholeMessage(bytes, RTM_NEWROUTE, sizeof(rtmsg)), "a gateway comes from a whole RTM_NEWROUTE");
        // In rtmsg, byte 1 is the destination prefix length, where 0 means a default route, and
        // byte 7 is the route type.
        FuzzInput::Require(bytes[Top] == AF_INET && bytes[Top + 1] == 0 && bytes[Top + 7] == RTN_UNICAST,
                           "gateways come from IPv4 default unicast routes");
        // Every gateway takes an attribute of 8 bytes at least.
        FuzzInput::Require(read.Gateways.size() * 8 <= U32At(bytes, 0) - Top - sizeof(rtmsg),
                           "no more gateways than the message holds");
        for (const GatewayMessage& gateway : read.Gateways)
            FuzzInput::Require(gateway.Metric == read.Gateways.front().Metric, "one route, one metric");
    }
    // Kinds exclude each other.
    FuzzInput::Require(int(bool(read.Neighbour)) + int(bool(read.Address)) + int(bool(read.Link))
                               + int(!read.Gateways.empty()) <= 1,
                       "a message is of one kind");

    // The same bytes one byte off their alignment read the same.
    Bytes shifted(bytes.size() + 1);
    // Skipping the copy on empty input keeps memcpy from being handed the data pointer of an empty
    // vector.
    if (!bytes.empty())
        std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    // The subspan starts one byte into the buffer, so the message begins at an address one past
    // the vector's own start. Unaligned reads in any reader would show up here as a different
    // reading.
    FuzzInput::Require(Readings(std::span(shifted).subspan(1)) == read, "alignment does not matter");

    // A length can only be read once four bytes are there. Shorter inputs skip both the trailing
    // and the cutting checks.
    if (bytes.size() >= 4) {
        const std::uint32_t length = U32At(bytes, 0);
        // Bytes after the message's length are not part of it.
        if (length <= bytes.size()) {
            Bytes trailed = bytes;
            // The eight bytes appended are laid out like the start of another netlink header. A
            // reader that looked past the stated length would find something to misread.
            trailed.insert(trailed.end(), {0x14, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
            FuzzInput::Require(Readings(trailed) == read, "bytes after the message change nothing");
            // With a stated length of 0 there is nothing to cut. Otherwise the cut keeps length -
            // 1 bytes, one short of what the header claims.
            if (length >= 1) {
                const Bytes cut(bytes.begin(), bytes.begin() + length - 1);
                FuzzInput::Require(!Readings(cut).Any(), "a message cut short is never read");
            }
        }
    }
}

// Builds messages as the kernel lays them out: header, family header, then aligned attributes.
class Builder {
public:
    // The first resize zero-fills the header. nlmsg_len stays 0 until Done writes the final size.
    Builder(std::uint16_t type, const void* family, std::size_t familySize)
    {
        Message.resize(sizeof(nlmsghdr));
        Append(family, familySize);
        Pad();
        // Header() is taken only after the last resize, since resizing may move the buffer and
        // leave an earlier reference dangling.
        Header().nlmsg_type = type;
    }
    void Attribute(std::uint16_t type, const void* payload, std::size_t size)
    {
        nlattr attribute{};
        // nla_len counts the attribute header and payload but not the padding Pad adds afterwards.
        // Payloads here stay far below the 16-bit limit.
        attribute.nla_len = std::uint16_t(sizeof(nlattr) + size);
        attribute.nla_type = type;
        Append(&attribute, sizeof attribute);
        Append(payload, size);
        Pad();
    }
    void U32(std::uint16_t type, std::uint32_t value) { Attribute(type, &value, 4); }
    void Address(std::uint16_t type, std::uint32_t hostOrder)
    {
        // Addresses go into the message in network byte order. The checks compare what the readers
        // return with the host-order value.
        const std::uint32_t value = htonl(hostOrder);
        Attribute(type, &value, 4);
    }
    // Attributes of types the readers do not look at, with any payload.
    void Noise(FuzzedDataProvider& input, const std::set<std::uint16_t>& read)
    {
        const int count = input.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < count; ++i) {
            // Masking drops the flag bits of the attribute type, so the skip test below sees the
            // type the readers would see.
            const std::uint16_t type = input.ConsumeIntegral<std::uint16_t>() & NLA_TYPE_MASK;
            // A skipped type still uses up input, so fewer than count attributes may be added.
            if (read.count(type))
                continue;
            // ConsumeBytes can return fewer bytes than asked for once the input runs out, and the
            // attribute then carries what was left.
            const Bytes payload = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 24));
            Attribute(type, payload.data(), payload.size());
        }
    }
    // The returned reference stays valid only while the builder lives and nothing more is
    // appended.
    const Bytes& Done()
    {
        Header().nlmsg_len = std::uint32_t(Message.size());
        return Message;
    }

private:
    // Valid only once Message holds at least sizeof(nlmsghdr) bytes, which the constructor ensures
    // before its first call.
    nlmsghdr& Header() { return *reinterpret_cast<nlmsghdr*>(Message.data()); }
    void Append(const void* data, std::size_t size)
    {
        const auto* first = static_cast<const std::uint8_t*>(data);
        Message.insert(Message.end(), first, first + size);
    }
    void Pad() { Message.resize(NLMSG_ALIGN(Message.size())); }

    Bytes Message;
};

void CheckBuiltNeighbour(FuzzedDataProvider& input)
{
    ndmsg family{};
    family.ndm_family = AF_INET;
    family.ndm_ifindex = input.ConsumeIntegral<int>();
    family.ndm_state = input.ConsumeIntegral<std::uint16_t>();
    Builder builder(RTM_NEWNEIGH, &family, sizeof family);
    const std::uint32_t address = input.ConsumeIntegral<std::uint32_t>();
    const bool withHardware = input.ConsumeBool();
    // The hardware bytes are consumed whether or not they are used, so later fields come from the
    // same input positions in both cases.
    const Bytes hardware = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 32));
    // Noise goes both before and after the known attributes, so the reader must find them at any
    // position.
    builder.Noise(input, {NDA_DST, NDA_LLADDR});
    builder.Address(NDA_DST, address);
    if (withHardware)
        builder.Attribute(NDA_LLADDR, hardware.data(), hardware.size());
    builder.Noise(input, {NDA_DST, NDA_LLADDR});
    const Bytes& message = builder.Done();
    const auto read = RtNetlink::ParseNeighbour(message);
    FuzzInput::Require(read.has_value(), "a built neighbour is read");
    FuzzInput::Require(read->InterfaceIndex == family.ndm_ifindex && read->State == family.ndm_state
                           && read->Address == address,
                       "a built neighbour reads back its fields");
    // Without the attribute an empty address is expected. An attribute with an empty payload reads
    // back empty too.
    FuzzInput::Require(read->HardwareAddress == (withHardware ? hardware : Bytes()), "the hardware address reads back");
    CheckRaw(message);
}

void CheckBuiltAddress(FuzzedDataProvider& input)
{
    ifaddrmsg family{};
    family.ifa_family = AF_INET;
    family.ifa_prefixlen = input.ConsumeIntegral<std::uint8_t>();
    family.ifa_index = input.ConsumeIntegral<std::uint32_t>();
    Builder builder(RTM_NEWADDR, &family, sizeof family);
    const bool withLocal = input.ConsumeBool();
    const bool withPeer = input.ConsumeBool();
    const std::uint32_t local = input.ConsumeIntegral<std::uint32_t>();
    const std::uint32_t peer = input.ConsumeIntegral<std::uint32_t>();
    builder.Noise(input, {IFA_LOCAL, IFA_ADDRESS});
    if (withPeer)
        builder.Address(IFA_ADDRESS, peer);
    if (withLocal)
        builder.Address(IFA_LOCAL, local);
    const Bytes& message = builder.Done();
    const auto read = RtNetlink::ParseAddress(message);
    // A message with neither IFA_LOCAL nor IFA_ADDRESS must not be read as an address at all.
    FuzzInput::Require(read.has_value() == (withLocal || withPeer), "an address is read when the message has one");
    if (read) {
        FuzzInput::Require(read->Address == (withLocal ? local : peer), "the interface's own address comes first");
        FuzzInput::Require(read->PrefixLength == family.ifa_prefixlen && read->InterfaceIndex == int(family.ifa_index),
                           "a built address reads back its fields");
    }
    CheckRaw(message);
}

void CheckBuiltLink(FuzzedDataProvider& input)
{
    // ifi_family stays zero. CheckRaw requires no family for links, and a link is still expected
    // to be read.
    ifinfomsg family{};
    family.ifi_index = input.ConsumeIntegral<int>();
    family.ifi_flags = input.ConsumeIntegral<unsigned>();
    Builder builder(RTM_NEWLINK, &family, sizeof family);
    const bool withName = input.ConsumeBool();
    const Bytes name = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 20));
    builder.Noise(input, {IFLA_IFNAME});
    if (withName)
        builder.Attribute(IFLA_IFNAME, name.data(), name.size());
    const Bytes& message = builder.Done();
    const auto read = RtNetlink::ParseLink(message);
    FuzzInput::Require(read.has_value(), "a built link is read");
    // Expected name for input bytes {'e','t',0,'x'}: the NUL ends it, giving "et". With no name
    // attribute the name is empty.
    std::vector<char> expected;
    if (withName) {
        for (std::uint8_t c : name) {
            if (c == 0)
                break;
            expected.push_back(char(c));
        }
    }
    FuzzInput::Require(read->Name == expected, "the name reads back up to its first NUL");
    FuzzInput::Require(read->InterfaceIndex == family.ifi_index && read->Flags == family.ifi_flags,
                       "a built link reads back its fields");
    CheckRaw(message);
}

void CheckBuiltRoute(FuzzedDataProvider& input)
{
    rtmsg family{};
    family.rtm_family = AF_INET;
    family.rtm_type = RTN_UNICAST;
    // Either choice may give RT_TABLE_MAIN, since a random byte can equal it.
    family.rtm_table = input.ConsumeBool() ? RT_TABLE_MAIN : input.ConsumeIntegral<std::uint8_t>();
    const bool tableAttribute = input.ConsumeBool();
    const std::uint32_t table = input.ConsumeBool() ? RT_TABLE_MAIN : input.ConsumeIntegral<std::uint32_t>();
    Builder builder(RTM_NEWROUTE, &family, sizeof family);
    builder.Noise(input, {RTA_TABLE, RTA_PRIORITY, RTA_GATEWAY, RTA_OIF, RTA_MULTIPATH});
    if (tableAttribute)
        builder.U32(RTA_TABLE, table);
    const bool withMetric = input.ConsumeBool();
    const std::uint32_t metric = input.ConsumeIntegral<std::uint32_t>();
    if (withMetric)
        builder.U32(RTA_PRIORITY, metric);

    std::vector<GatewayMessage> expected;
    if (input.ConsumeBool()) {
        const std::uint32_t gateway = input.ConsumeIntegral<std::uint32_t>();
        const bool withOif = input.ConsumeBool();
        const std::uint32_t oif = input.ConsumeIntegral<std::uint32_t>();
        builder.Address(RTA_GATEWAY, gateway);
        if (withOif)
            builder.U32(RTA_OIF, oif);
        // A gateway without RTA_OIF is expected with interface 0. Its metric is filled in below
        // for every gateway together.
        expected.push_back({withOif ? int(oif) : 0, gateway, 0});
    }
    // The RTA_MULTIPATH payload is a run of rtnexthop records, each followed by its own
    // attributes. rtnh_len covers the record plus its 8-byte gateway attribute, if any.
    const int hops = input.ConsumeIntegralInRange(0, 4);
    if (hops > 0) {
        Bytes list;
        for (int i = 0; i < hops; ++i) {
            rtnexthop hop{};
            hop.rtnh_ifindex = input.ConsumeIntegral<int>();
            const bool withGateway = input.ConsumeBool();
            const std::uint32_t gateway = htonl(input.ConsumeIntegral<std::uint32_t>());
            hop.rtnh_len = std::uint16_t(sizeof hop + (withGateway ? 8 : 0));
            const auto* h = reinterpret_cast<const std::uint8_t*>(&hop);
            list.insert(list.end(), h, h + sizeof hop);
            if (withGateway) {
                nlattr attribute{};
                attribute.nla_len = 8;
                attribute.nla_type = RTA_GATEWAY;
                const auto* a = reinterpret_cast<const std::uint8_t*>(&attribute);
                list.insert(list.end(), a, a + sizeof attribute);
                const auto* g = reinterpret_cast<const std::uint8_t*>(&gateway);
                list.insert(list.end(), g, g + 4);
                // A hop with no gateway adds nothing to the expected list. The gateway was stored
                // with htonl and is expected back in host order.
                expected.push_back({hop.rtnh_ifindex, ntohl(gateway), 0});
            }
        }
        builder.Attribute(RTA_MULTIPATH, list.data(), list.size());
    }
    const Bytes& message = builder.Done();
    const bool mainTable = (tableAttribute ? table : family.rtm_table) == RT_TABLE_MAIN;
    // A route outside the main table must yield no gateways at all, the multipath ones included.
    if (!mainTable)
        expected.clear();
    for (GatewayMessage& gateway : expected)
        gateway.Metric = withMetric ? metric : 0;
    const auto read = RtNetlink::ParseDefaultRoute(message);
    FuzzInput::Require(Same(read, expected), "a built default route reads back its gateways, main table only");
    CheckRaw(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Empty input has no mode byte to read.
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        CheckRaw(Bytes(data + 1, data + size));
        return 0;
    }
    FuzzedDataProvider input(data + 1, size - 1);
    // The remaining bytes choose the builder; 3 falls to the route case.
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        CheckBuiltNeighbour(input);
        break;
    case 1:
        CheckBuiltAddress(input);
        break;
    case 2:
        CheckBuiltLink(input);
        break;
    default:
        CheckBuiltRoute(input);
        break;
    }
    return 0;
}
