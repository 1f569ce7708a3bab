/*
 * Builds the update endpoints from defaults and environment overrides, and makes the two feed URLs
 * on the web host. The same acceptance rule used for feed-given addresses decides the scheme here:
 * http only for a loopback literal with the flag on, https otherwise.
 */
#include "update/UpdateEndpoints.h"

#include "core/IP_Addresses.h"

#include <QUrlQuery>

UpdateEndpoints UpdateEndpoints::FromEnvironment()
{
    UpdateEndpoints endpoints;
    // Values are trimmed, and an unset or blank variable keeps the default.
    const auto take = [](const char* name, QString& into) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            into = value;
    };
    take("QUARVELIN_UPDATE_HOST", endpoints.WebHost);
    take("QUARVELIN_UPDATE_DOMAIN", endpoints.BareDomain);
    take("QUARVELIN_UPDATE_RESOLVERS", endpoints.SystemResolvers);
    take("QUARVELIN_UPDATE_CA_FILE", endpoints.CertificateAuthorityFile);
    bool ok = false;
    const uint port = qEnvironmentVariable("QUARVELIN_UPDATE_PORT").toUInt(&ok);
    // "8443" sets the port; "0", "70000" or text that is not a number leaves 0, the scheme's own
    // port.
    if (ok && port > 0 && port <= 65535)
        endpoints.Port = std::uint16_t(port);
    const QString publicResolvers = qEnvironmentVariable("QUARVELIN_UPDATE_PUBLIC_RESOLVERS");
    // Blanks separate the entries and runs of them are skipped, so "a  b" gives two resolvers; an
    // unset variable gives an empty list.
    endpoints.PublicResolvers = publicResolvers.split(u' ', Qt::SkipEmptyParts);
    // Only the exact text "1" turns it on.
    endpoints.PlainHttpOnLoopback = qEnvironmentVariable("QUARVELIN_UPDATE_PLAIN_HTTP_LOOPBACK") == u"1";
    return endpoints;
}

namespace UpdateUrls {

namespace {

QUrl FeedUrl(const UpdateEndpoints& endpoints, const QString& path)
{
    QUrl url;
    // Both conditions are needed: the flag alone never gives http for a named host.
    const bool plain = endpoints.PlainHttpOnLoopback && IsLoopbackAddress(endpoints.WebHost);
    url.setScheme(plain ? QStringLiteral("http") : QStringLiteral("https"));
    url.setHost(endpoints.WebHost);
    if (endpoints.Port != 0)
        url.setPort(endpoints.Port);
    url.setPath(path);
    return url;
}

} // namespace

bool IsLoopbackAddress(const QString& host)
{
    const auto address = IP_Addresses::ParseDottedQuad(host);
    return address && (*address >> 24) == 127;
}

bool IsAcceptedUrl(const QUrl& url, bool plainHttpOnLoopback)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && plainHttpOnLoopback && IsLoopbackAddress(url.host());
}

QUrl ScriptUrl(const UpdateEndpoints& endpoints, const QString& versionText)
{
    QUrl url = FeedUrl(endpoints, QString::fromLatin1(ScriptPath));
    QUrlQuery query;
    // The version goes in with a 'v' prefix: versionText "2.1" gives ver=v2.1.
    query.addQueryItem(QStringLiteral("ver"), u'v' + versionText);
    url.setQuery(query);
    return url;
}

QUrl StaticFileUrl(const UpdateEndpoints& endpoints)
{
    return FeedUrl(endpoints, QString::fromLatin1(StaticFilePath));
}

} // namespace UpdateUrls
