/*
 * Derives each name kind from the one host name the system reports, by splitting it at its first
 * dot; workgroup or domain membership is never looked up.
 */
#include "core/modGetComputerInfo.h"

#include <climits>
#include <unistd.h>

namespace modGetComputerInfo {

namespace {

QString HostName()
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the zero-filled last byte keeps the text
    // terminated even when the name is cut.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buffer).trimmed();
}

} // namespace

QString GetComputerNameOfType(int nameType)
{
    const QString host = HostName();
    if (host.isEmpty())
        return QString();
    // For "desk01.lab.lan", kinds 0 to 3 give "DESK01", "desk01", "lab.lan" and the whole name.
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    const QString firstLabel = dot < 0 ? host : host.left(dot);
    switch (nameType) {
    case ComputerNameNetBIOS:
        return firstLabel.left(NetBIOSNameLength).toUpper();
    case ComputerNameDnsHostname:
        return firstLabel;
    case ComputerNameDnsDomain:
        return dot < 0 ? QString() : host.mid(dot + 1);
    case ComputerNameDnsFullyQualified:
        return host;
    default:
        return QString();
    }
}

bool GetJoinInfo(const QString& server, QString& name, QString& kind)
{
    Q_UNUSED(server);
    Q_UNUSED(name);
    Q_UNUSED(kind);
    return false;
}

} // namespace modGetComputerInfo
