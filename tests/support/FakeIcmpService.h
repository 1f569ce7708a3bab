#pragma once
// An echo service that sends nothing: it records each request, and the test decides how and when
// each one completes. Like the real one, a refused request (when made invalid) completes once, from
// DeliverRefused() (the real service does that from the event loop right after SendEcho returns).
// Tests using it link quarvelin_platform_icmp.

#include "platform/icmp/IcmpEchoSender.h"

#include <algorithm>
#include <vector>

class FakeIcmpService final : public IcmpEchoSender {
public:
    struct Request {
        std::uint64_t RequestId = 0;
        std::uint32_t Destination = 0;
        QByteArray Payload;
        int TimeoutMs = 0;
        std::uint64_t Context = 0;
        bool Open = true;
    };

    bool IsValid() const override { return Valid; }
    std::size_t InFlight() const override
    {
        return std::size_t(std::count_if(Requests.begin(), Requests.end(), [](const Request& r) { return r.Open; }));
    }
    bool SendEcho(std::uint32_t destination, const QByteArray& payload, int timeoutMs, std::uint64_t context) override
    {
        Request request{NextRequestId++, destination, payload, timeoutMs, context, Valid};
        if (!Valid) {
            IcmpEchoReply reply;
            reply.Context = context;
            reply.RequestId = request.RequestId;
            reply.Destination = destination;
            reply.Status = IcmpStatus::GeneralFailure;
            Refused.push_back(reply);
        }
        Requests.push_back(request);
        return Valid;
    }

    // Completes request `index` (0-based, in send order) once; a second call does nothing.
    void Complete(std::size_t index, int status, std::uint32_t roundTripMs = 0, std::uint8_t ttl = 64)
    {
        if (index >= Requests.size() || !Requests[index].Open)
            return;
        Request& request = Requests[index];
        request.Open = false;
        IcmpEchoReply reply;
        reply.Context = request.Context;
        reply.RequestId = request.RequestId;
        reply.Destination = request.Destination;
        reply.Status = status;
        if (status == IcmpStatus::Success) {
            reply.Address = request.Destination;
            reply.RoundTripMs = roundTripMs;
            reply.Ttl = ttl;
            reply.DataSize = static_cast<std::uint16_t>(request.Payload.size());
        }
        emit EchoCompleted(reply);
    }
    // Answers every open request to an address for which `answers` is true, and times out the rest.
    template <typename Predicate>
    void CompleteAll(Predicate answers, std::uint32_t roundTripMs = 1)
    {
        for (std::size_t i = 0; i < Requests.size(); ++i) {
            if (Requests[i].Open)
                Complete(i, answers(Requests[i].Destination) ? IcmpStatus::Success : IcmpStatus::TimedOut, roundTripMs);
        }
    }
    void DeliverRefused()
    {
        std::vector<IcmpEchoReply> due;
        due.swap(Refused);
        for (const auto& reply : due)
            emit EchoCompleted(reply);
    }

    bool Valid = true;
    std::vector<Request> Requests;

private:
    std::uint64_t NextRequestId = 1;
    std::vector<IcmpEchoReply> Refused;
};
