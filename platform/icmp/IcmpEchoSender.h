#pragma once
// What the sweep and the scanner ask of an ICMP echo service, so tests can put a scripted one in its
// place (tests/support/FakeIcmpService.h). IcmpService is the real one.
//
// Contract: every SendEcho ends in exactly one EchoCompleted, on the thread that owns the sender,
// and never from inside SendEcho itself.

#include "platform/icmp/IcmpEchoReply.h"

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <cstdint>

class IcmpEchoSender : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when no ICMP socket could be opened; every request then fails at once.
    virtual bool IsValid() const = 0;
    // Requests sent and not yet completed.
    virtual std::size_t InFlight() const = 0;
    // Starts one echo request to the IPv4 address (host byte order). True when it is under way, false
    // when it failed at once; either way exactly one EchoCompleted follows.
    virtual bool SendEcho(std::uint32_t destination, const QByteArray& payload, int timeoutMs, std::uint64_t context) = 0;

signals:
    void EchoCompleted(const IcmpEchoReply& reply);
};
