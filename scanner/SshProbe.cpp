#include "scanner/SshProbe.h"

#include "core/Clock.h"
#include "scanner/ProbeContext.h"
#include "scanner/SshBanner.h"
#include "scanner/TcpExchange.h"

namespace SshProbe {

namespace {

// Room for every line a server may send before its identification line, and that line.
constexpr qsizetype MaxReadBytes = SshBanner::MaxLineBytes * (SshBanner::MaxLinesBefore + 1);

ReadState BannerState(QByteArrayView bytes)
{
    return SshBanner::Read(bytes).State;
}

} // namespace

bool Run(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context, DeviceFacts& facts)
{
    const std::int64_t started = Clock::Current().NowMs();
    const SemaphoreSlot slot(QStringLiteral("TCPSema"), context, timeoutMs);
    if (!slot.MayProceed() || port == 0)
        return false;
    // The wait for the slot comes out of the step's time.
    const std::int64_t left = timeoutMs - (Clock::Current().NowMs() - started);
    if (left <= 0 || context.Stopped())
        return false;
    const TcpExchange::Result result =
        TcpExchange::Exchange(address, port, QByteArray(), BannerState, MaxReadBytes, int(left), context);
    const SshBanner::Banner banner = SshBanner::Read(result.Bytes);
    if (banner.State != ReadState::Complete)
        return false;
    facts.SshAnswered = true;
    facts.SshSoftware = banner.SoftwareVersion;
    facts.SshComments = banner.Comments;
    return true;
}

} // namespace SshProbe
