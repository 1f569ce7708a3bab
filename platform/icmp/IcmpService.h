#pragma once
// Asynchronous ICMP echo requests for one thread. Linux has no kernel ICMP service with completion
// routines, so this class owns an ICMP socket of its own: a raw socket when the process may open
// one (root or CAP_NET_RAW), else a datagram ICMP socket (allowed by net.ipv4.ping_group_range),
// else none, and then every request fails at once. Replies are read by a QSocketNotifier and time-outs
// by one timer, both on the thread that made the service, so every completion runs on that thread.
//
// Every SendEcho ends in exactly one EchoCompleted: a reply, an ICMP error about the request, a
// time-out, or, for a request that could not be sent, a failure delivered from the event loop right
// after SendEcho returns (never inside it). Only replies that carry this service's identifier, a
// sequence number in flight and the address the request went to are counted; errors must quote
// such a request. Destroying the service drops the requests still in flight without completions.

#include "platform/icmp/IcmpEchoSender.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

class QSocketNotifier;
class QTimer;

class IcmpService final : public IcmpEchoSender {
    Q_OBJECT
public:
    enum class SocketKind { None, Raw, Datagram };
    enum class Preference { Automatic, RawOnly, DatagramOnly };

    // A send buffer this large holds the echoes that wait for ARP resolution during a four-pass
    // sweep of a sparse /24 (about 254 x 3 packets within the kernel's 3 s ARP window). The kernel
    // doubles the value it is given.
    static constexpr int WantedSendBufferBytes = 4 * 1024 * 1024;
    static constexpr int WantedReceiveBufferBytes = 1024 * 1024;

    // sendBufferBytes 0 keeps the kernel's default send buffer.
    explicit IcmpService(Preference preference = Preference::Automatic, int sendBufferBytes = WantedSendBufferBytes,
                         QObject* parent = nullptr);
    ~IcmpService() override;
    IcmpService(const IcmpService&) = delete;
    IcmpService& operator=(const IcmpService&) = delete;

    bool IsValid() const override { return Socket >= 0; }
    SocketKind Kind() const { return OpenKind; }
    int OpenErrno() const { return OpenError; } // why no socket could be opened
    int SendBufferBytes() const;
    std::size_t InFlight() const override { return Requests.size(); }
    // Sends the kernel refused for a full send buffer; such requests end as time-outs.
    std::uint64_t SendBufferFullCount() const { return SendBufferFull; }

    bool SendEcho(std::uint32_t destination, const QByteArray& payload, int timeoutMs,
                  std::uint64_t context) override;

    // Completes every request whose deadline has passed by Clock::Current(). The timer calls it;
    // tests with a fake clock call it themselves.
    void CheckTimeouts();

    // A thread that runs no event loop (a probe on a worker thread) drives the service itself: it
    // waits for the socket to become readable, then reads what arrived, and delivers refusals and
    // time-outs when due. Completions are then emitted inside these calls.
    int Descriptor() const { return Socket; }
    void ReadAvailable();
    void DeliverRefused();

private:
    struct Request {
        std::uint64_t Context = 0;
        std::uint64_t RequestId = 0;
        std::uint32_t Destination = 0;
        std::int64_t SentAt = 0;
        std::int64_t Deadline = 0;
    };

    bool OpenSocket(SocketKind kind);
    void ConfigureSocket(int sendBufferBytes);
    void ReadRawPacket(std::span<const std::uint8_t> packet, std::int64_t now);
    void ReadDatagram(std::span<const std::uint8_t> message, std::uint32_t source, int ttl, std::int64_t now);
    void ReadErrorQueue(std::int64_t now);
    void Complete(std::uint16_t sequence, int status, std::uint32_t address, int ttl, std::size_t dataSize,
                  std::int64_t now);
    void Refuse(std::uint32_t destination, std::uint64_t context, int status);
    bool AllocateSequence(std::uint16_t& sequence);
    void ArmTimer();

    int Socket = -1;
    SocketKind OpenKind = SocketKind::None;
    int OpenError = 0;
    std::uint16_t Identifier = 0;
    std::uint16_t NextSequence = 0;
    std::uint64_t NextRequestId = 1;
    std::uint64_t SendBufferFull = 0;
    std::map<std::uint16_t, Request> Requests;
    std::set<std::pair<std::int64_t, std::uint16_t>> Deadlines;
    std::vector<IcmpEchoReply> Refused;
    std::vector<std::uint8_t> ReceiveBuffer;
    QSocketNotifier* Notifier = nullptr;
    QTimer* TimeoutTimer = nullptr;
    QTimer* RefusedTimer = nullptr;
};
