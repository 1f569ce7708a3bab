#include "core/GetNameAndAddrInfo.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace GetNameAndAddrInfo {

QStringList ResolveHostIPs(const QString& hostName)
{
    QStringList result;
    const QByteArray name = hostName.toLocal8Bit();
    if (name.isEmpty() || name.contains('\0'))
        return result;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One record per address: without a socket type the service answers each address three
    // times (stream, datagram, raw), which is not what "the host's addresses" means.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* records = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &records) != 0)
        return result;

    for (const addrinfo* r = records; r; r = r->ai_next) {
        if (r->ai_family != AF_INET || !r->ai_addr || r->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(r->ai_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            continue;
        const QString entry = QString::fromLatin1(text);
        if (entry.isEmpty() || entry == QLatin1String("0.0.0.0"))
            continue;
        result.append(entry);
    }
    freeaddrinfo(records);
    return result;
}

} // namespace GetNameAndAddrInfo
