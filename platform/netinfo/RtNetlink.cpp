/*
 * Parses single rtnetlink messages into plain structs and runs the socket exchanges that produce
 * them. Each parser copies its bytes into an AlignedMessage, checks the header, type and family,
 * gathers the attributes with Attributes, and reads only values of the expected size. Dump sends
 * one AF_INET dump request and feeds every reply message, undecoded, to a visitor until the kernel
 * ends the dump. DeleteNeighbour sends one delete and reads its acknowledgement. Both open a fresh
 * socket per call, which is closed when its Socket handle goes out of scope.
 */
#include "platform/netinfo/RtNetlink.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

namespace RtNetlink {

namespace {

// A netlink message copied to 4-byte aligned storage, so the header and attribute casts are sound
// whatever buffer the bytes came from.
class AlignedMessage {
public:
    // Longer than any message the kernel sends in one datagram; a longer span is read as cut short.
    static constexpr std::size_t MaxSize = 1 << 20;

    // Size is capped at MaxSize. Size / 4 + 1 words always hold Size bytes and at least one word;
    // for example, 10 bytes get 3 words, which is 12 bytes.
    explicit AlignedMessage(std::span<const std::uint8_t> bytes)
        : Size(std::min(bytes.size(), MaxSize)), Words(Size / 4 + 1)
    {
        // An empty span may have a null data pointer, so the copy is skipped for it.
        if (Size != 0)
            std::memcpy(Words.data(), bytes.data(), Size);
    }
    // The header when the message is whole and holds at least the family header of `payload` bytes.
    const nlmsghdr* Header(std::size_t payload) const
    {
        if (Size < sizeof(nlmsghdr))
            return nullptr;
        const auto* header = reinterpret_cast<const nlmsghdr*>(Words.data());
        // nlmsg_len must cover the netlink header plus the family header and must not exceed the
        // bytes copied, so a message cut at MaxSize or given short fails here.
        if (header->nlmsg_len < sizeof(nlmsghdr) + payload || header->nlmsg_len > Size)
            return nullptr;
        return header;
    }

private:
    std::size_t Size = 0;
    std::vector<std::uint32_t> Words;
};

// Collects the attributes of one message by type; a later duplicate replaces an earlier one.
template <std::size_t Count>
struct Attributes {
    // Indexed directly by attribute type from 0 to Count, hence Count + 1 slots; absent types stay
    // null.
    const nlattr* Of[Count + 1] = {};

    static int Collect(const nlattr* attribute, void* data)
    {
        auto* self = static_cast<Attributes*>(data);
        const auto type = mnl_attr_get_type(attribute);
        // mnl_attr_get_type masks off the nested and byte-order flag bits. Types above Count are
        // ignored rather than overrunning Of.
        if (type <= Count)
            self->Of[type] = attribute;
        return MNL_CB_OK;
    }
    // False when an attribute is malformed or runs past the message. The bound is the message's own
    // length, not the length rounded up to four bytes as mnl_attr_parse takes it: the bytes in that
    // padding are not the message's, and an attribute reaching into them is as broken as a longer one.
    bool Read(const nlmsghdr* header, std::size_t offset)
    {
        const auto* end = reinterpret_cast<const char*>(header) + header->nlmsg_len;
        // Attributes start after the family header of `offset` bytes, which libmnl rounds up to
        // the netlink alignment.
        const auto* attribute = static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(header, offset));
        for (;;) {
            const std::ptrdiff_t left = end - reinterpret_cast<const char*>(attribute);
            // Fewer bytes left than an attribute header ends the walk successfully; trailing bytes
            // are ignored. A negative value, after a step past the end, ends it the same way.
            if (left < static_cast<std::ptrdiff_t>(sizeof(nlattr)))
                return true;
            // mnl_attr_ok checks the attribute's own length against the bytes left before its
            // payload is touched.
            if (!mnl_attr_ok(attribute, static_cast<int>(left)))
                return false;
            Collect(attribute, this);
            attribute = mnl_attr_next(attribute);
        }
    }
    std::optional<std::uint32_t> Address(unsigned type) const
    {
        // The payload must be exactly four bytes; a longer one, as an IPv6 address would be, gives
        // nothing.
        if (!Of[type] || mnl_attr_get_payload_len(Of[type]) != 4)
            return std::nullopt;
        std::uint32_t value = 0;
        std::memcpy(&value, mnl_attr_get_payload(Of[type]), 4);
        // Attribute addresses are in network order; the bytes C0 A8 01 01 become 0xC0A80101.
        return ntohl(value);
    }
    std::optional<std::uint32_t> U32(unsigned type) const
    {
        // At least four bytes are required, and mnl_attr_get_u32 reads the first four in host
        // order.
        if (!Of[type] || mnl_attr_get_payload_len(Of[type]) < 4)
            return std::nullopt;
        return mnl_attr_get_u32(Of[type]);
    }
};

} // namespace

std::optional<NeighbourMessage> ParseNeighbour(std::span<const std::uint8_t> bytes)
{
    const AlignedMessage message(bytes);
    const nlmsghdr* header = message.Header(sizeof(ndmsg));
    if (!header || header->nlmsg_type != RTM_NEWNEIGH)
        return std::nullopt;
    const auto* neighbour = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(header));
    // Only IPv4 neighbours are kept, whatever family the dump was asked for.
    if (neighbour->ndm_family != AF_INET)
        return std::nullopt;
    Attributes<NDA_MAX> attributes;
    if (!attributes.Read(header, sizeof(ndmsg)))
        return std::nullopt;
    const auto address = attributes.Address(NDA_DST);
    // Without a destination address the entry has nothing to key it, so it is dropped.
    if (!address)
        return std::nullopt;
    NeighbourMessage entry;
    entry.InterfaceIndex = neighbour->ndm_ifindex;
    entry.State = neighbour->ndm_state;
    entry.Address = *address;
    if (const nlattr* hardware = attributes.Of[NDA_LLADDR]) {
        const auto* first = static_cast<const std::uint8_t*>(mnl_attr_get_payload(hardware));
        // The hardware address takes whatever length the attribute carries, not a fixed six bytes;
        // without NDA_LLADDR it stays empty.
        entry.HardwareAddress.assign(first, first + mnl_attr_get_payload_len(hardware));
    }
    return entry;
}

std::optional<AddressMessage> ParseAddress(std::span<const std::uint8_t> bytes)
{
    const AlignedMessage message(bytes);
    const nlmsghdr* header = message.Header(sizeof(ifaddrmsg));
    if (!header || header->nlmsg_type != RTM_NEWADDR)
        return std::nullopt;
    const auto* info = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(header));
    if (info->ifa_family != AF_INET)
        return std::nullopt;
    Attributes<IFA_MAX> attributes;
    if (!attributes.Read(header, sizeof(ifaddrmsg)))
        return std::nullopt;
    // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's on point-to-point links.
    auto address = attributes.Address(IFA_LOCAL);
    // The IFA_ADDRESS fallback is used only when IFA_LOCAL is absent or not four bytes long.
    if (!address)
        address = attributes.Address(IFA_ADDRESS);
    if (!address)
        return std::nullopt;
    AddressMessage entry;
    entry.InterfaceIndex = static_cast<int>(info->ifa_index);
    entry.PrefixLength = info->ifa_prefixlen;
    entry.Address = *address;
    return entry;
}

std::optional<LinkMessage> ParseLink(std::span<const std::uint8_t> bytes)
{
    const AlignedMessage message(bytes);
    const nlmsghdr* header = message.Header(sizeof(ifinfomsg));
    if (!header || header->nlmsg_type != RTM_NEWLINK)
        return std::nullopt;
    // No family check is made on link messages.
    const auto* info = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(header));
    Attributes<IFLA_MAX> attributes;
    if (!attributes.Read(header, sizeof(ifinfomsg)))
        return std::nullopt;
    LinkMessage link;
    link.InterfaceIndex = info->ifi_index;
    link.Flags = info->ifi_flags;
    if (const nlattr* name = attributes.Of[IFLA_IFNAME]) {
        const auto* first = static_cast<const char*>(mnl_attr_get_payload(name));
        // The name stops at its terminating NUL, and strnlen is bounded by the payload length, so
        // an unterminated name is taken whole.
        const auto length = strnlen(first, mnl_attr_get_payload_len(name));
        link.Name.assign(first, first + length);
    }
    return link;
}

std::vector<GatewayMessage> ParseDefaultRoute(std::span<const std::uint8_t> bytes)
{
    std::vector<GatewayMessage> gateways;
    const AlignedMessage message(bytes);
    const nlmsghdr* header = message.Header(sizeof(rtmsg));
    if (!header || header->nlmsg_type != RTM_NEWROUTE)
        return gateways;
    const auto* route = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(header));
    // A destination length of 0 marks a default route; only IPv4 unicast routes count.
    if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
        return gateways;
    Attributes<RTA_MAX> attributes;
    if (!attributes.Read(header, sizeof(rtmsg)))
        return gateways;
    // RTA_TABLE carries the full 32-bit table id, whereas rtm_table holds only eight bits, so the
    // attribute wins when present.
    const std::uint32_t table = attributes.U32(RTA_TABLE).value_or(route->rtm_table);
    if (table != RT_TABLE_MAIN)
        return gateways;
    // The route's metric applies to every hop, including each multipath next hop; it is 0 when
    // RTA_PRIORITY is absent.
    const std::uint32_t metric = attributes.U32(RTA_PRIORITY).value_or(0);
    if (const auto gateway = attributes.Address(RTA_GATEWAY)) {
        // Interface index 0 when the route names no output interface.
        const auto oif = attributes.U32(RTA_OIF).value_or(0);
        gateways.push_back({static_cast<int>(oif), *gateway, metric});
    }
    if (const nlattr* multipath = attributes.Of[RTA_MULTIPATH]) {
        // A list of rtnexthop records, each followed by its own attributes.
        const auto* at = static_cast<const std::uint8_t*>(mnl_attr_get_payload(multipath));
        std::size_t left = mnl_attr_get_payload_len(multipath);
        while (left >= sizeof(rtnexthop)) {
            rtnexthop hop;
            std::memcpy(&hop, at, sizeof hop);
            // A record shorter than its own header, or longer than the bytes left, ends the walk;
            // hops already taken are kept.
            if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > left)
                break;
            // A hop's attributes start after its header, rounded up to the next-hop alignment.
            std::size_t attributeOffset = RTNH_ALIGN(sizeof(rtnexthop));
            while (attributeOffset + sizeof(nlattr) <= hop.rtnh_len) {
                nlattr attribute;
                std::memcpy(&attribute, at + attributeOffset, sizeof attribute);
                // An attribute that is shorter than its header or that runs past its hop ends that
                // hop's walk only.
                if (attribute.nla_len < sizeof(nlattr) || attributeOffset + attribute.nla_len > hop.rtnh_len)
                    break;
                // NLA_TYPE_MASK strips the flag bits; only a gateway with exactly four payload
                // bytes is read.
                if ((attribute.nla_type & NLA_TYPE_MASK) == RTA_GATEWAY && attribute.nla_len == sizeof(nlattr) + 4) {
                    std::uint32_t gateway = 0;
                    std::memcpy(&gateway, at + attributeOffset + sizeof(nlattr), 4);
                    gateways.push_back({hop.rtnh_ifindex, ntohl(gateway), metric});
                }
                // Steps by the attribute length rounded up to four bytes.
                attributeOffset += NLA_ALIGN(attribute.nla_len);
            }
            const std::size_t step = RTNH_ALIGN(hop.rtnh_len);
            // When the record uses up all that is left there is nothing more to read; for example,
            // rtnh_len 16 with 16 bytes left stops here instead of leaving `left` at zero.
            if (step >= left)
                break;
            at += step;
            left -= step;
        }
    }
    return gateways;
}

namespace {

struct SocketCloser {
    // Lets std::unique_ptr close the socket on every return path.
    void operator()(mnl_socket* socket) const { mnl_socket_close(socket); }
};
using Socket = std::unique_ptr<mnl_socket, SocketCloser>;

Socket OpenRoute()
{
    Socket socket(mnl_socket_open(NETLINK_ROUTE));
    // A socket that fails to bind is closed by reset(), so callers see only null or a bound
    // socket.
    if (socket && mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0)
        socket.reset();
    return socket;
}

struct DumpContext {
    // Points at Dump's visitor for the length of one Dump call; libmnl passes it through its void*
    // argument.
    const std::function<void(std::span<const std::uint8_t>)>* Visit;
};

int VisitMessage(const nlmsghdr* header, void* data)
{
    const auto* context = static_cast<DumpContext*>(data);
    (*context->Visit)(std::span(reinterpret_cast<const std::uint8_t*>(header), header->nlmsg_len));
    return MNL_CB_OK;
}

} // namespace

bool Dump(std::uint16_t requestType, const std::function<void(std::span<const std::uint8_t>)>& visit)
{
    Socket socket = OpenRoute();
    if (!socket)
        return false;
    // The buffer is at least 32768 bytes, or MNL_SOCKET_BUFFER_SIZE when that is larger, so that
    // one receive can take a whole dump datagram.
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE > 32768 ? MNL_SOCKET_BUFFER_SIZE : 32768);
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
    request->nlmsg_type = requestType;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // mnl_cb_run later rejects replies whose sequence number or port differs from the ones taken
    // here.
    request->nlmsg_seq = static_cast<std::uint32_t>(time(nullptr));
    // Every dump request here starts with a family byte; rtmsg is the largest family header asked for.
    auto* family = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(rtmsg)));
    // Only the family byte is set; the rest of the zeroed family header asks for the whole table.
    family->rtm_family = AF_INET;
    const std::uint32_t sequence = request->nlmsg_seq;
    const std::uint32_t port = mnl_socket_get_portid(socket.get());
    if (mnl_socket_sendto(socket.get(), request, request->nlmsg_len) < 0)
        return false;

    DumpContext context{&visit};
    for (;;) {
        const auto received = mnl_socket_recvfrom(socket.get(), buffer.data(), buffer.size());
        // A receive error, or zero bytes, ends the dump as a failure; messages already visited
        // stay handed out.
        if (received <= 0)
            return false;
        // mnl_cb_run returns MNL_CB_STOP at the NLMSG_DONE message, a negative value for an error
        // reply or a sequence or port mismatch, and MNL_CB_OK when more datagrams follow.
        const int result = mnl_cb_run(buffer.data(), static_cast<std::size_t>(received), sequence, port, &VisitMessage,
                                      &context);
        if (result == MNL_CB_STOP)
            return true;
        if (result < 0)
            return false;
    }
}

bool DeleteNeighbour(int interfaceIndex, std::uint32_t address)
{
    Socket socket = OpenRoute();
    if (!socket)
        return false;
    std::vector<char> buffer(MNL_SOCKET_BUFFER_SIZE);
    nlmsghdr* request = mnl_nlmsg_put_header(buffer.data());
    request->nlmsg_type = RTM_DELNEIGH;
    request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request->nlmsg_seq = static_cast<std::uint32_t>(time(nullptr));
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    neighbour->ndm_family = AF_INET;
    neighbour->ndm_ifindex = interfaceIndex;
    // The address goes back to network order for the kernel; 0xC0A80101 is sent as the bytes C0 A8
    // 01 01.
    mnl_attr_put_u32(request, NDA_DST, htonl(address));
    const std::uint32_t sequence = request->nlmsg_seq;
    const std::uint32_t port = mnl_socket_get_portid(socket.get());
    if (mnl_socket_sendto(socket.get(), request, request->nlmsg_len) < 0)
        return false;
    // The acknowledgement comes back in a single datagram, so one receive is enough.
    const auto received = mnl_socket_recvfrom(socket.get(), buffer.data(), buffer.size());
    if (received <= 0)
        return false;
    // The acknowledgement is an error message with code 0; libmnl turns a refusal into -1 with errno.
    return mnl_cb_run(buffer.data(), static_cast<std::size_t>(received), sequence, port, nullptr, nullptr) >= 0;
}

} // namespace RtNetlink
