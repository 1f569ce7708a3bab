#include "commands/ImportIPList.h"

#include "core/FileHelpers.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

namespace ImportIPList {

QStringList ImportableAddresses(const QString& text)
{
    QStringList accepted;
    if (text.isEmpty())
        return accepted;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // Only a plain dotted quad: the parser's short forms ("192.168.1") would name a network
        // other than the one the line seems to.
        if (IP_Addresses::ParseDottedQuad(line) && IP_Range::IsPrivateIP(line))
            accepted << line;
    }
    return accepted;
}

int Import(const QString& path, const std::function<void(const QString& address, const QString& status)>& addScanSource)
{
    const QStringList addresses = ImportableAddresses(FileHelpers::LoadTextFile(path));
    for (const QString& address : addresses)
        addScanSource(address, ImportedStatus);
    return static_cast<int>(addresses.size());
}

} // namespace ImportIPList
