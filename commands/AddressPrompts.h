#pragma once
// The two ways a user adds addresses: a /24 range as a scan source, and one address to probe at
// once. Both offer the first address found on the clipboard and refuse what is not an address.

#include <QString>

class ScanControl;
class WindowControl;

namespace AddressPrompts {

// The range command's two faces: the 16-pixel bar's takes any address; the 20-pixel bar's
// refuses a public one outside developer mode and says that ranges are not saved.
enum class RangeVariant { CommandBar, DetailBar };

inline const QString UserAddedRange = QStringLiteral("User-added range");
inline const QString InternetRefusal = QStringLiteral("Sorry, Internet IPs can't be scanned with Quarvelin.");
inline const QString InvalidRange = QStringLiteral("A valid, full IP address was not entered.  Please try again.");

// Asks for an address and makes its /24 a scan source, or selects the group row that exists.
void AddIPRange(RangeVariant variant, ScanControl& scans, WindowControl& window);

// Asks for one address and queues its probe (private addresses, or any in developer mode).
void AddOneIP(ScanControl& scans, WindowControl& window);

} // namespace AddressPrompts
