#pragma once
// The browser's clickable cells: an address cell with a web icon opens the device's web interface,
// a "Best Accessible By" cell opens the device's share. The cell texts come from the network, so a
// link is built only from parts that pass strict checks (a dotted-quad address, or a plain host name
// with an optional share name) and only with the schemes http, https and smb; anything else gives
// no link at all.

#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace WebLinks {

enum class ClickButton { Left, Right, Other };

// The scheme an `NBIP` click opens by the cell's web icon: the left button prefers plain http when
// the device offers both ("HTTPS9x17" -> https, "HTTPHTTPS9x17" or "HTTP9x17" -> http), the right
// button prefers https ("HTTPHTTPS9x17" or "HTTPS9x17" -> https, "HTTP9x17" -> http). nullopt for
// any other icon or button.
std::optional<QString> AddressLinkScheme(const QString& extraIconKey, ClickButton button);

// scheme://address/ for a strict dotted quad (IP_Addresses::ParseDottedQuad: no leading zeros, no
// short or hex forms) and the scheme http or https; nullopt otherwise.
std::optional<QUrl> AddressLink(const QString& scheme, const QString& address);

// The link an `NBIP` cell opens on a click: AddressLinkScheme then AddressLink.
std::optional<QUrl> AddressClickLink(const QString& cellText, const QString& extraIconKey, ClickButton button);

// smb://host/ or smb://host/share for an `NBAccessBy` text "host" or "host\share" (also "host/share",
// and with a leading "\\"): a host of letters, digits, dots, hyphens and underscores (no empty
// label, none that starts or ends with a hyphen, and none that QUrl would read as an address in a
// short, octal or hex form, such as "2" or "010.0.0.7": those name another address than they show)
// and a share of letters, digits, "_", "-", "$", "." and blanks that does not start with a dot,
// start or end with a blank, or hold "..". Blanks reach the link percent-encoded ("\\nas\Shared
// Docs" gives smb://nas/Shared%20Docs). nullopt for anything else, the empty text included.
std::optional<QUrl> ShareLink(const QString& cellText);

// Whether a cell under the pointer is a link: an `NBIP` cell with a web icon other than "Blank17",
// or an `NBAccessBy` cell with a value.
bool IsLinkCell(const QString& columnKey, const QString& extraIconKey, bool valueEmpty);

// Whether a click may act, with 64-bit millisecond ticks: on the address column the pointer must
// have rested on the link (hoverStart not 0) for at least 500 ms; and any click waits at least
// 5000 ms after the last launch, so a double click never opens a page twice.
bool ClickAllowed(bool onAddressColumn, std::int64_t now, std::int64_t hoverStart, std::int64_t lastLaunch);

// Hands the link to the desktop through Shell::OpenLink; false for no link or a refused one.
bool Launch(const std::optional<QUrl>& link);

} // namespace WebLinks
