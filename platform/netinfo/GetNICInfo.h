#pragma once
// The default gateways of the computer's adapters as one text, filled once at start-up and handed
// by the scan engine to the scanner.

#include <QString>
#include <QStringList>

namespace GetNICInfo {

// Gateway addresses each followed by ",", such as "192.168.1.1,10.0.0.1,"; empty until filled.
extern QString LocalIPList;

// Appends the default gateways of every adapter to LocalIPList: in adapter order, each once, none
// that is empty or begins with "0". Never clears the text; when the routes cannot be read it stays
// as it was.
void LoadAdapterInfo();

// The text LoadAdapterInfo appends for gateways given in adapter order.
QString GatewayListText(const QStringList& gatewaysInAdapterOrder);

} // namespace GetNICInfo
