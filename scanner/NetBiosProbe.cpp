#include "scanner/NetBiosProbe.h"

#include "core/NodeStatusQuery.h"
#include "core/RemoteNetBIOS.h"
#include "scanner/DeviceFacts.h"
#include "scanner/PrintableText.h"
#include "scanner/ProbeContext.h"
#include "scanner/UdpExchange.h"

#include <QRandomGenerator>

#include <algorithm>

namespace NetBiosProbe {

namespace {

// The header's flags word starts at byte 2; its top bit marks a response.
constexpr int FlagsOffset = 2;
constexpr std::uint8_t ResponseBit = 0x80;

// Name table columns of RemoteNetBIOS::NodeStatusNameTable.
constexpr int NameColumn = 0;
constexpr int SuffixColumn = 1;
constexpr int KindColumn = 2;
constexpr int StateColumn = 3;

bool IsResponseTo(QByteArrayView datagram, std::uint16_t transactionId)
{
    return datagram.size() > FlagsOffset && RemoteNetBIOS::TransactionId(datagram) == transactionId
        && (std::uint8_t(datagram[FlagsOffset]) & ResponseBit);
}

// A name the host still holds: one in conflict or being released speaks for nobody.
bool Held(const QString& state)
{
    return state == QLatin1String("Registered") || state == QLatin1String("Permanent Name");
}

// Names come from any host that answers on port 137: no control character reaches a view, and no
// name is longer than a name table can hold.
QString Shown(const QString& name)
{
    return PrintableText::Collapsed(name, RemoteNetBIOS::NameTextSize);
}

// The domain flags need the whole table: a group registers <1C> when it is a domain, and only a
// domain's primary controller holds the domain master browser name <1B>.
void ReadDomainNames(const RemoteNetBIOS::NodeStatusNameTable& table, const QString& group, NodeStatus& status)
{
    // The last row is the unit id, not a name.
    for (int row = 0; row + 1 < table.RowCount(); ++row) {
        if (!Held(table.Cell(StateColumn, row)))
            continue;
        const QString& suffix = table.Cell(SuffixColumn, row);
        if (suffix == QLatin1String("1C") && table.Cell(KindColumn, row) == QLatin1String("GROUP")
            && !group.isEmpty() && table.Cell(NameColumn, row) == group)
            status.IsDomain = true;
        else if (suffix == QLatin1String("1B"))
            status.IsDomainController = true;
    }
}

} // namespace

std::optional<NodeStatus> ReadNodeStatus(QByteArrayView datagram, std::uint16_t transactionId)
{
    if (!IsResponseTo(datagram, transactionId))
        return std::nullopt;
    const QByteArray bytes = datagram.toByteArray();
    QString computer, unitId, group, user;
    NodeStatusQuery::ParseNodeStatusNames(bytes, computer, unitId, group, user);
    if (computer.isEmpty() && group.isEmpty())
        return std::nullopt;
    const std::optional<RemoteNetBIOS::NodeStatusNameTable> table = RemoteNetBIOS::ParseNodeStatusReply(bytes);
    if (!table)
        return std::nullopt;

    NodeStatus status;
    ReadDomainNames(*table, group, status);
    status.Name = Shown(computer);
    status.Group = Shown(group);
    status.User = Shown(user);
    status.UnitId = unitId;
    return status;
}

void Fill(const NodeStatus& status, DeviceFacts& facts)
{
    facts.NetBiosAnswered = true;
    facts.NetBiosName = status.Name;
    facts.NetBiosGroup = status.Group;
    facts.NetBiosUser = status.User;
    facts.NetBiosIsDomain = status.IsDomain;
    facts.NetBiosIsDomainController = status.IsDomainController;
    if (facts.Mac.isEmpty() && !status.UnitId.isEmpty() && status.UnitId != QLatin1String(NodeStatusQuery::ZeroMac))
        facts.Mac = status.UnitId;
}

bool Run(std::uint32_t address, int attempts, int timeoutMs, const ProbeContext& context, DeviceFacts& facts)
{
    for (int attempt = 0; attempt < std::max(1, attempts); ++attempt) {
        if (context.Stopped())
            return false;
        const SemaphoreSlot slot(QStringLiteral("UDPSema"), context, timeoutMs);
        if (!slot.MayProceed())
            return false;
        // A fresh random transaction id for each question, so a forged answer has to guess it.
        const auto transactionId = static_cast<std::uint16_t>(QRandomGenerator::system()->generate());
        std::optional<NodeStatus> status;
        const UdpExchange::Result result = UdpExchange::Exchange(
            address, RemoteNetBIOS::NetBIOSNamePort, RemoteNetBIOS::NodeStatusRequest(transactionId),
            [&](QByteArrayView datagram) {
                status = ReadNodeStatus(datagram, transactionId);
                return status.has_value();
            },
            timeoutMs, context);
        if (result.Kind == UdpExchange::Outcome::Answered && status) {
            Fill(*status, facts);
            return true;
        }
        // Only silence is worth asking again: a closed port or a missing host stays so.
        if (result.Kind != UdpExchange::Outcome::Silent)
            return false;
    }
    return false;
}

} // namespace NetBiosProbe
