/*
 * Reads the default routes, turns each gateway into dotted text and appends the filtered list to
 * the shared LocalIPList text. GatewayListText does the filtering and joining on plain strings,
 * apart from the kernel read.
 */
#include "platform/netinfo/GetNICInfo.h"

#include "platform/netinfo/NeighbourTable.h"
#include "platform/netinfo/NetworkAdapters.h"

namespace GetNICInfo {

QString LocalIPList;

QString GatewayListText(const QStringList& gatewaysInAdapterOrder)
{
    QStringList taken;
    for (const QString& gateway : gatewaysInAdapterOrder) {
        if (gateway.isEmpty() || gateway.startsWith(QLatin1Char('0')) || taken.contains(gateway))
            continue;
        taken.append(gateway);
    }
    QString text;
    for (const QString& gateway : taken)
        text += gateway + QLatin1Char(',');
    return text;
}

void LoadAdapterInfo()
{
    std::vector<NetworkAdapters::Gateway> gateways;
    if (!NetworkAdapters::ReadDefaultGateways(gateways))
        return;
    QStringList texts;
    for (const auto& gateway : gateways)
        texts.append(NeighbourTable::Ipv4Text(gateway.Ip));
    // Appends rather than assigns, so a second call adds the gateways again.
    LocalIPList += GatewayListText(texts);
}

} // namespace GetNICInfo
