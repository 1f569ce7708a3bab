#include "scanner/PortProbe.h"

#include "scanner/ProbeContext.h"
#include "scanner/SocketError.h"

#include <QStringList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace PortProbe {

namespace {

constexpr std::array<ServicePort, 16> Services{{
    {21, "21-FTP"},      {22, "22-SSH"},     {23, "23-Telnet"},  {25, "25-SMTP"},
    {53, "53-DNS"},      {80, "80-HTTP"},    {135, "135-RPC"},   {139, "139-NetBIOS"},
    {443, "443-HTTPS"},  {445, "445-SMB"},   {515, "515-LPD"},   {631, "631-IPP"},
    {3389, "3389-RDP"},  {5900, "5900-VNC"}, {8080, "8080-HTTP"}, {9100, "9100-JetDirect"},
}};

struct Attempt {
    std::size_t Index = 0;
    int Fd = -1;
};

// Starts a non-blocking connect; -1 with `state` set when it ended at once.
int StartConnect(std::uint32_t address, std::uint16_t port, PortState& state)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        state = PortState::Silent;
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        state = PortState::Open;
        ::close(fd);
        return -1;
    }
    if (errno != EINPROGRESS) {
        state = KindOfSocketError<PortState>(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::span<const ServicePort> ServicePorts()
{
    return Services;
}

std::vector<PortResult> ConnectPorts(std::uint32_t address, std::span<const std::uint16_t> ports, int timeoutMs,
                                     const ProbeContext& context)
{
    std::vector<PortResult> results(ports.size());
    for (std::size_t i = 0; i < ports.size(); ++i)
        results[i].Port = ports[i];
    std::size_t next = 0;
    while (next < ports.size() && !context.Stopped()) {
        // One batch: up to ParallelConnects connects, all sharing one time-out.
        std::vector<Attempt> open;
        for (; next < ports.size() && open.size() < std::size_t(ParallelConnects); ++next) {
            const int fd = StartConnect(address, ports[next], results[next].State);
            if (fd >= 0)
                open.push_back({next, fd});
        }
        const std::int64_t until = context.RemainingMs() - context.Bounded(timeoutMs);
        while (!open.empty() && context.RemainingMs() > until && !context.Stopped()) {
            std::vector<pollfd> fds;
            for (const Attempt& a : open)
                fds.push_back({a.Fd, POLLOUT, 0});
            const ProbeContext::WaitResult waited = context.WaitFds(fds, context.RemainingMs() - until);
            if (waited != ProbeContext::WaitResult::Ready)
                break;
            std::vector<Attempt> still;
            for (std::size_t i = 0; i < open.size(); ++i) {
                if (fds[i].revents == 0) {
                    still.push_back(open[i]);
                    continue;
                }
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(open[i].Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                results[open[i].Index].State = error == 0 ? PortState::Open : KindOfSocketError<PortState>(error);
                ::close(open[i].Fd);
            }
            open.swap(still);
        }
        for (const Attempt& a : open)
            ::close(a.Fd);
    }
    return results;
}

QString PortText(std::uint16_t port)
{
    const auto it = std::find_if(Services.begin(), Services.end(), [port](const ServicePort& s) { return s.Port == port; });
    return it != Services.end() ? QString::fromLatin1(it->Name) : QStringLiteral("%1-TCP").arg(port);
}

PortSummary Summarise(std::span<const PortResult> results)
{
    PortSummary summary;
    bool silent = false;
    for (const PortResult& r : results) {
        if (r.State == PortState::Open)
            summary.Open << PortText(r.Port);
        summary.AnyAnswer = summary.AnyAnswer || r.State == PortState::Open || r.State == PortState::Refused;
        silent = silent || r.State == PortState::Silent;
    }
    summary.Firewalled = summary.AnyAnswer && silent;
    return summary;
}

} // namespace PortProbe
