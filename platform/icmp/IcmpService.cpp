#include "platform/icmp/IcmpService.h"

#include "core/Clock.h"
#include "platform/icmp/IcmpPacket.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

// Large enough for any IPv4 datagram, so no reply is ever cut short.
constexpr std::size_t ReceiveBufferSize = 65536;
// Datagrams read per notifier wake-up, so a flood cannot hold the thread.
constexpr int ReadBatchLimit = 512;

// Identifiers of services in this process differ from one another; the random start keeps them
// apart from other programs' as far as 16 bits can.
std::uint16_t NewIdentifier()
{
    static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(QRandomGenerator::system()->generate())};
    return next.fetch_add(1);
}

int StatusOfSendErrno(int error)
{
    switch (error) {
    case ENETUNREACH:
        return IcmpStatus::DestinationNetUnreachable;
    case EHOSTUNREACH:
        return IcmpStatus::DestinationHostUnreachable;
    case EMSGSIZE:
        return IcmpStatus::PacketTooBig;
    default:
        return IcmpStatus::GeneralFailure;
    }
}

std::uint32_t RoundTrip(std::int64_t sentAt, std::int64_t now)
{
    return now > sentAt ? static_cast<std::uint32_t>(std::min<std::int64_t>(now - sentAt, UINT32_MAX)) : 0;
}

enum class ReceiveOutcome {
    Received,   // one datagram, or one queued error, was read
    QueueEmpty, // nothing waits
    Failed,     // the read failed otherwise, such as a pending socket error reported once
};

// One non-blocking recvmsg from a socket's receive queue or (with MSG_ERRQUEUE) its error queue,
// with the peer address and the control messages kept for the caller until the next read.
class SocketMessage {
public:
    SocketMessage() = default;
    SocketMessage(const SocketMessage&) = delete;
    SocketMessage& operator=(const SocketMessage&) = delete;

    ReceiveOutcome Receive(int socket, std::span<std::uint8_t> buffer, int flags)
    {
        Peer = sockaddr_in{};
        Io = iovec{buffer.data(), buffer.size()};
        Message = msghdr{};
        Message.msg_name = &Peer;
        Message.msg_namelen = sizeof Peer;
        Message.msg_iov = &Io;
        Message.msg_iovlen = 1;
        Message.msg_control = Control;
        Message.msg_controllen = sizeof Control;
        const auto received = ::recvmsg(socket, &Message, flags | MSG_DONTWAIT);
        if (received < 0) {
            Bytes = {};
            return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveOutcome::QueueEmpty : ReceiveOutcome::Failed;
        }
        Bytes = buffer.first(std::min(std::size_t(received), buffer.size()));
        return ReceiveOutcome::Received;
    }

    std::span<const std::uint8_t> Data() const { return Bytes; }

    // The sender of a reply, or the destination of the request an error queue entry is about
    // (host byte order).
    std::uint32_t PeerAddress() const { return ntohl(Peer.sin_addr.s_addr); }

    // Calls visit(data) for every control message of this level and type, data being its payload.
    template <class Visit>
    void ForEachControl(int level, int type, Visit&& visit)
    {
        for (cmsghdr* c = CMSG_FIRSTHDR(&Message); c; c = CMSG_NXTHDR(&Message, c)) {
            if (c->cmsg_level != level || c->cmsg_type != type || c->cmsg_len < CMSG_LEN(0))
                continue;
            visit(std::span<const std::uint8_t>(CMSG_DATA(c), c->cmsg_len - CMSG_LEN(0)));
        }
    }

private:
    sockaddr_in Peer{};
    iovec Io{};
    alignas(cmsghdr) unsigned char Control[512];
    msghdr Message{};
    std::span<std::uint8_t> Bytes;
};

} // namespace

IcmpService::IcmpService(Preference preference, int sendBufferBytes, QObject* parent)
    : IcmpEchoSender(parent), ReceiveBuffer(ReceiveBufferSize)
{
    const bool opened = (preference != Preference::DatagramOnly && OpenSocket(SocketKind::Raw)) ||
                        (preference != Preference::RawOnly && OpenSocket(SocketKind::Datagram));
    NextSequence = static_cast<std::uint16_t>(QRandomGenerator::global()->generate());

    TimeoutTimer = new QTimer(this);
    TimeoutTimer->setSingleShot(true);
    TimeoutTimer->setTimerType(Qt::PreciseTimer);
    connect(TimeoutTimer, &QTimer::timeout, this, &IcmpService::CheckTimeouts);

    RefusedTimer = new QTimer(this);
    RefusedTimer->setSingleShot(true);
    RefusedTimer->setInterval(0);
    connect(RefusedTimer, &QTimer::timeout, this, &IcmpService::DeliverRefused);

    if (opened) {
        ConfigureSocket(sendBufferBytes);
        Notifier = new QSocketNotifier(Socket, QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, &IcmpService::ReadAvailable);
    }
}

IcmpService::~IcmpService()
{
    if (Notifier)
        Notifier->setEnabled(false);
    if (Socket >= 0)
        ::close(Socket);
}

bool IcmpService::OpenSocket(SocketKind kind)
{
    const int type = kind == SocketKind::Raw ? SOCK_RAW : SOCK_DGRAM;
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        OpenError = errno;
        return false;
    }
    Socket = fd;
    OpenKind = kind;
    OpenError = 0;
    return true;
}

void IcmpService::ConfigureSocket(int sendBufferBytes)
{
    // SO_SNDBUFFORCE passes wmem_max when we hold CAP_NET_ADMIN; otherwise take what wmem_max allows.
    int size = sendBufferBytes;
    if (size > 0 && ::setsockopt(Socket, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    size = WantedReceiveBufferBytes;
    if (::setsockopt(Socket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

    if (OpenKind == SocketKind::Raw) {
        Identifier = NewIdentifier();
        // A raw ICMP socket sees every ICMP packet the host receives; let only the kinds we read
        // through (a set bit blocks a type).
        icmp_filter filter{};
        filter.data = ~((1U << IcmpPacket::EchoReplyType) | (1U << IcmpPacket::DestinationUnreachableType) |
                        (1U << IcmpPacket::SourceQuenchType) | (1U << IcmpPacket::TimeExceededType) |
                        (1U << IcmpPacket::ParameterProblemType));
        ::setsockopt(Socket, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    } else {
        // The kernel picks the identifier of a datagram ICMP socket (its local port) and hands it
        // only replies that carry it. TTL and errors come as control messages.
        const int on = 1;
        ::setsockopt(Socket, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        ::setsockopt(Socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    }
}

int IcmpService::SendBufferBytes() const
{
    if (Socket < 0)
        return 0;
    int size = 0;
    socklen_t length = sizeof size;
    return ::getsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 ? size : 0;
}

bool IcmpService::AllocateSequence(std::uint16_t& sequence)
{
    // A sequence still in flight is never given out again, so a late reply finds its own request.
    for (int tries = 0; tries <= 0xFFFF; ++tries) {
        const std::uint16_t candidate = NextSequence++;
        if (!Requests.contains(candidate)) {
            sequence = candidate;
            return true;
        }
    }
    return false;
}

bool IcmpService::SendEcho(std::uint32_t destination, const QByteArray& payload, int timeoutMs, std::uint64_t context)
{
    if (Socket < 0) {
        Refuse(destination, context, IcmpStatus::GeneralFailure);
        return false;
    }
    if (destination == 0 || destination == INADDR_BROADCAST) {
        Refuse(destination, context, IcmpStatus::BadDestination);
        return false;
    }
    if (payload.size() > 65500) {
        Refuse(destination, context, IcmpStatus::PacketTooBig);
        return false;
    }
    std::uint16_t sequence = 0;
    if (!AllocateSequence(sequence)) {
        Refuse(destination, context, IcmpStatus::GeneralFailure);
        return false;
    }

    const auto packet = IcmpPacket::BuildEchoRequest(
        Identifier, sequence,
        std::span(reinterpret_cast<const std::uint8_t*>(payload.constData()), std::size_t(payload.size())));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(destination);
    auto send = [&] {
        return ::sendto(Socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address);
    };
    auto sent = send();
    // A datagram ICMP socket also keeps the last ICMP error about an earlier request as a pending
    // socket error, which the next send reports (and clears) instead of sending; send again.
    if (sent < 0 && OpenKind == SocketKind::Datagram && errno != ENOBUFS && errno != EAGAIN)
        sent = send();
    if (sent < 0) {
        const int error = errno;
        // A full send buffer holds echoes that wait for ARP answers from silent addresses; this
        // request is treated as sent, and its host as not answering in time.
        if (error == ENOBUFS || error == EAGAIN) {
            ++SendBufferFull;
        } else {
            Refuse(destination, context, StatusOfSendErrno(error));
            return false;
        }
    }

    const std::int64_t now = Clock::Current().NowMs();
    Request request;
    request.Context = context;
    request.RequestId = NextRequestId++;
    request.Destination = destination;
    request.SentAt = now;
    request.Deadline = now + std::max(timeoutMs, 1);
    Requests.emplace(sequence, request);
    Deadlines.emplace(request.Deadline, sequence);
    ArmTimer();
    return true;
}

void IcmpService::Refuse(std::uint32_t destination, std::uint64_t context, int status)
{
    IcmpEchoReply reply;
    reply.Context = context;
    reply.RequestId = NextRequestId++;
    reply.Status = status;
    reply.Destination = destination;
    Refused.push_back(reply);
    if (!RefusedTimer->isActive())
        RefusedTimer->start();
}

void IcmpService::DeliverRefused()
{
    // A handler may send again, and so refuse again; take the list first.
    std::vector<IcmpEchoReply> due;
    due.swap(Refused);
    for (const auto& reply : due)
        emit EchoCompleted(reply);
}

void IcmpService::ArmTimer()
{
    if (Deadlines.empty()) {
        TimeoutTimer->stop();
        return;
    }
    const std::int64_t wait = Deadlines.begin()->first - Clock::Current().NowMs();
    TimeoutTimer->start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, 24LL * 3600 * 1000)));
}

void IcmpService::CheckTimeouts()
{
    const std::int64_t now = Clock::Current().NowMs();
    while (!Deadlines.empty() && Deadlines.begin()->first <= now) {
        const std::uint16_t sequence = Deadlines.begin()->second;
        Complete(sequence, IcmpStatus::TimedOut, 0, 0, 0, now);
    }
    ArmTimer();
}

void IcmpService::Complete(std::uint16_t sequence, int status, std::uint32_t address, int ttl, std::size_t dataSize,
                           std::int64_t now)
{
    auto found = Requests.find(sequence);
    if (found == Requests.end())
        return;
    const Request request = found->second;
    Requests.erase(found);
    Deadlines.erase({request.Deadline, sequence});

    IcmpEchoReply reply;
    reply.Context = request.Context;
    reply.RequestId = request.RequestId;
    reply.Status = status;
    reply.Destination = request.Destination;
    reply.Address = address;
    if (status != IcmpStatus::TimedOut) {
        reply.RoundTripMs = RoundTrip(request.SentAt, now);
        reply.Ttl = static_cast<std::uint8_t>(std::clamp(ttl, 0, 255));
        reply.DataSize = static_cast<std::uint16_t>(std::min<std::size_t>(dataSize, 0xFFFF));
    }
    emit EchoCompleted(reply);
}

void IcmpService::ReadAvailable()
{
    const std::int64_t now = Clock::Current().NowMs();
    SocketMessage message;
    for (int i = 0; i < ReadBatchLimit; ++i) {
        const ReceiveOutcome outcome = message.Receive(Socket, ReceiveBuffer, 0);
        if (outcome == ReceiveOutcome::QueueEmpty)
            break;
        if (outcome == ReceiveOutcome::Failed)
            continue; // a pending socket error is reported once; the queue goes on after it
        if (OpenKind == SocketKind::Raw) {
            ReadRawPacket(message.Data(), now);
        } else {
            int ttl = -1;
            message.ForEachControl(IPPROTO_IP, IP_TTL, [&ttl](std::span<const std::uint8_t> data) {
                if (data.size() >= sizeof ttl)
                    std::memcpy(&ttl, data.data(), sizeof ttl);
            });
            ReadDatagram(message.Data(), message.PeerAddress(), ttl, now);
        }
        if (Socket < 0)
            return;
    }
    if (OpenKind == SocketKind::Datagram)
        ReadErrorQueue(now);
}

void IcmpService::ReadRawPacket(std::span<const std::uint8_t> packet, std::int64_t now)
{
    const auto message = IcmpPacket::ParseIpPacket(packet);
    if (!message || message->Identifier != Identifier)
        return;
    const auto request = Requests.find(message->Sequence);
    if (request == Requests.end())
        return;
    if (message->Kind == IcmpPacket::MessageKind::EchoReply) {
        if (message->Source != request->second.Destination)
            return;
        Complete(message->Sequence, IcmpStatus::Success, message->Source, message->Ttl, message->DataSize, now);
    } else {
        if (message->QuotedDestination != request->second.Destination)
            return;
        Complete(message->Sequence, IcmpPacket::StatusOfError(message->Type, message->Code), message->Source,
                 message->Ttl, 0, now);
    }
}

void IcmpService::ReadDatagram(std::span<const std::uint8_t> bytes, std::uint32_t source, int ttl, std::int64_t now)
{
    // The kernel has matched the identifier already; sequence and sender are ours to check.
    const auto message = IcmpPacket::ParseIcmpMessage(bytes);
    if (!message || message->Kind != IcmpPacket::MessageKind::EchoReply)
        return;
    const auto request = Requests.find(message->Sequence);
    if (request == Requests.end() || request->second.Destination != source)
        return;
    Complete(message->Sequence, IcmpStatus::Success, source, ttl, message->DataSize, now);
}

void IcmpService::ReadErrorQueue(std::int64_t now)
{
    // Errors about a datagram ICMP socket's requests arrive on its error queue: the request we sent
    // as data, the ICMP type and code and the router that sent the error as control message.
    SocketMessage message;
    std::uint8_t quoted[576];
    for (int i = 0; i < ReadBatchLimit; ++i) {
        if (message.Receive(Socket, quoted, MSG_ERRQUEUE) != ReceiveOutcome::Received)
            return;
        const auto request = message.Data();
        if (request.size() < IcmpPacket::HeaderSize || request[0] != IcmpPacket::EchoRequestType)
            continue;
        const auto sequence = static_cast<std::uint16_t>((request[6] << 8) | request[7]);
        message.ForEachControl(IPPROTO_IP, IP_RECVERR, [&](std::span<const std::uint8_t> data) {
            sock_extended_err error{};
            if (data.size() < sizeof error)
                return;
            std::memcpy(&error, data.data(), sizeof error);
            if (error.ee_origin != SO_EE_ORIGIN_ICMP)
                return;
            const auto found = Requests.find(sequence);
            if (found == Requests.end() || found->second.Destination != message.PeerAddress())
                return;
            // The router that sent the error follows the error record.
            sockaddr_in offender{};
            if (data.size() >= sizeof error + sizeof offender)
                std::memcpy(&offender, data.data() + sizeof error, sizeof offender);
            const std::uint32_t from = offender.sin_family == AF_INET ? ntohl(offender.sin_addr.s_addr) : 0;
            Complete(sequence, IcmpPacket::StatusOfError(error.ee_type, error.ee_code), from, 0, 0, now);
        });
    }
}
