#pragma once
// The probe's ICMP echo: up to `count` echoes to one host, one after another, each waiting at
// most `timeoutMs`, until one is answered. It drives an IcmpService of the worker's own thread
// (which runs no event loop while probing) through the probe's abort-aware waits.

#include "platform/icmp/IcmpEchoReply.h"

#include <cstdint>

class IcmpService;
class ProbeContext;

struct EchoOutcome {
    int Attempts = 0;          // echoes sent
    bool Answered = false;
    int RoundTripMs = -1;      // of the answer
    int Ttl = -1;              // time to live of the answer as it arrived
    int Status = IcmpStatus::TimedOut; // of the last echo
    std::uint32_t ReplyAddress = 0;    // host order; the router for an error
    bool Aborted = false;      // the probe was stopped before an answer or the last time-out
};

EchoOutcome PingHost(IcmpService& service, std::uint32_t destination, int count, int timeoutMs,
                     const ProbeContext& context);
