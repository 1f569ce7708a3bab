#pragma once
// What this computer is called and whether it belongs to a workgroup or a domain.

#include <QString>

namespace modGetComputerInfo {

// The name kinds callers ask for. The numbers are the ones stored and passed around by callers.
enum ComputerNameType {
    ComputerNameNetBIOS = 0,          // short name as NetBIOS peers see it
    ComputerNameDnsHostname = 1,      // first label of the host name
    ComputerNameDnsDomain = 2,        // the rest of a fully qualified host name
    ComputerNameDnsFullyQualified = 3 // the host name as configured
};

// The longest NetBIOS computer name; the 16th byte of a NetBIOS name is its suffix.
constexpr int NetBIOSNameLength = 15;

// The computer's name of the given kind, or "" when there is none or the kind is unknown.
// Linux keeps one host name (gethostname):
// - 0: its first label, upper-cased and cut to 15 characters, the form a NetBIOS peer sees;
// - 1: its first label as configured (case kept);
// - 2: what follows the first dot ("" for a short host name);
// - 3: the whole host name as configured.
// Other kinds give "".
QString GetComputerNameOfType(int nameType);

// Whether the computer named by server ("" for this one) is joined to a workgroup or a domain.
// When it is, name receives the workgroup or domain name, kind "Workgroup" or "Domain", and the
// result is true. A Linux desktop has no such membership to ask the system about, so the answer is
// always "not joined": false, with name and kind left as they were.
bool GetJoinInfo(const QString& server, QString& name, QString& kind);

} // namespace modGetComputerInfo
