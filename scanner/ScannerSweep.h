#pragma once
// The scanner's own sweep of a /24: an echo to every address .1 to .254, one a millisecond, in
// up to `passes` rounds (a later round asks only the addresses still silent), over an ICMP socket of
// the worker's own thread. Replies are handed on in batches while the sweep runs, so the window
// shows them as they come; what stays silent is the rest.

#include <cstdint>
#include <functional>
#include <vector>

class IcmpService;
class ProbeContext;

namespace ScannerSweep {

struct Reply {
    std::uint32_t Address = 0; // host order
    int Status = 0;            // ICMP status of the answer
    int RoundTripMs = 0;
    int Ttl = 0;
    int Tries = 0;             // echoes sent to the address up to its answer
};

struct Outcome {
    std::vector<Reply> Replies;         // in the order they came
    std::vector<std::uint32_t> Silent;  // ascending
    std::int64_t DurationMs = 0;
    bool Stopped = false;               // an abort or the deadline cut it short
};

// Called with the replies that came since the last call and the percent of echoes sent so far.
using ReplySink = std::function<void(const std::vector<Reply>& replies, int percent)>;

// Sweeps the /24 holding `anyAddress` (host order). `timeoutMs` is each echo's time-out.
Outcome Sweep(IcmpService& service, std::uint32_t anyAddress, int timeoutMs, int passes,
              const ProbeContext& context, const ReplySink& sink);

} // namespace ScannerSweep
