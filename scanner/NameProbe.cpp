#include "scanner/NameProbe.h"

#include "core/IP_Addresses.h"
#include "scanner/ProbeContext.h"

#include <QFile>
#include <QRandomGenerator>

namespace NameProbe {

namespace {

// resolv.conf is a few lines; anything longer is not read further.
constexpr qint64 MaxResolvConfBytes = 64 * 1024;

Lookup Ask(std::uint32_t address, std::uint32_t server, std::uint16_t port, const QByteArray& question,
           std::optional<std::uint16_t> identifier, int timeoutMs, const ProbeContext& context)
{
    Lookup lookup;
    std::optional<ReverseLookup::Answer> answer;
    const UdpExchange::Result r = UdpExchange::Exchange(
        server, port, question,
        [&](QByteArrayView datagram) {
            if (identifier && ReverseLookup::ResponseIdentifier(datagram) != identifier)
                return false;
            answer = ReverseLookup::ReadAnswer(datagram, address);
            // "No such name" from a server we asked is an answer too: the address has no name.
            if (!answer && identifier && ReverseLookup::IsNoSuchName(datagram))
                answer = ReverseLookup::Answer{};
            return answer.has_value();
        },
        timeoutMs, context);
    lookup.Kind = r.Kind;
    if (r.Kind == UdpExchange::Outcome::Answered && answer)
        lookup.Names = *answer;
    return lookup;
}

} // namespace

std::vector<std::uint32_t> NameServersOf(const QString& resolvConf)
{
    std::vector<std::uint32_t> servers;
    for (const QString& line : resolvConf.split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2 || words[0] != QLatin1String("nameserver"))
            continue;
        if (const std::optional<std::uint32_t> server = IP_Addresses::ParseDottedQuad(words[1])) {
            servers.push_back(*server);
            if (int(servers.size()) == MaxNameServers)
                break;
        }
    }
    return servers;
}

std::vector<std::uint32_t> SystemNameServers()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return NameServersOf(QString::fromUtf8(file.read(MaxResolvConfBytes)));
}

Lookup ReverseDns(std::uint32_t address, const std::vector<std::uint32_t>& servers, int timeoutMs,
                  const ProbeContext& context, std::uint16_t port)
{
    Lookup lookup;
    for (const std::uint32_t server : servers) {
        if (context.Stopped()) {
            lookup.Kind = UdpExchange::Outcome::Stopped;
            break;
        }
        const SemaphoreSlot slot(QStringLiteral("DNSSema"), context, timeoutMs);
        if (!slot.MayProceed())
            continue;
        // A fresh random identifier for each question, so a forged answer has to guess it.
        const auto identifier = static_cast<std::uint16_t>(QRandomGenerator::system()->generate());
        lookup = Ask(address, server, port, ReverseLookup::BuildDnsQuery(address, identifier), identifier, timeoutMs,
                     context);
        if (lookup.Kind == UdpExchange::Outcome::Answered || lookup.Kind == UdpExchange::Outcome::Stopped)
            break;
    }
    // A records a server sends along with the names are its word about those names, not the
    // device's about itself: a stale or foreign record would give the device addresses it never had.
    lookup.Names.Addresses.clear();
    return lookup;
}

Lookup MulticastName(std::uint32_t address, int timeoutMs, const ProbeContext& context)
{
    const SemaphoreSlot slot(QStringLiteral("UDPSema"), context, timeoutMs);
    if (!slot.MayProceed())
        return {};
    return Ask(address, address, ReverseLookup::MdnsPort, ReverseLookup::BuildMdnsQuery(address), std::nullopt,
               timeoutMs, context);
}

} // namespace NameProbe
