#pragma once
// Where the update check and the download go, and which addresses the program accepts from the
// feed. The defaults name a reserved domain that never resolves, so a program nobody has pointed
// at a real update service contacts nothing; tests point these at loopback servers.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>

struct UpdateEndpoints {
    // The maker's web host, and the domain the host fallback looks up when that host gives no reply.
    QString WebHost = QStringLiteral("www.quarvelin.invalid");
    QString BareDomain = QStringLiteral("quarvelin.invalid");
    // 0: the scheme's own port.
    std::uint16_t Port = 0;
    // The resolvers of the second fallback step: "" asks the computer's configured ones.
    QString SystemResolvers;
    // The resolvers the third step draws one from. None are built in: the step is skipped unless
    // the list is set.
    QStringList PublicResolvers;
    // A file of certificate authorities to trust instead of the system's (a test's own authority).
    QString CertificateAuthorityFile;
    // Plain http is accepted for a literal loopback host (127.0.0.0/8) only, and only with this on.
    bool PlainHttpOnLoopback = false;

    // The defaults, changed by QUARVELIN_UPDATE_HOST, _DOMAIN, _PORT, _RESOLVERS,
    // _PUBLIC_RESOLVERS (blank-separated), _CA_FILE and _PLAIN_HTTP_LOOPBACK ("1").
    static UpdateEndpoints FromEnvironment();
};

namespace UpdateUrls {

// The feed's two addresses on a host: the update script, asked with the installed version, and
// the static feed file.
inline constexpr char ScriptPath[] = "/updates/quarvelinupdate.php/";
inline constexpr char StaticFilePath[] = "/updates/quarvelinupdate.dat";

// Whether host is a literal IPv4 loopback address.
bool IsLoopbackAddress(const QString& host);

// Whether the program may fetch or offer url: https with a host and no user name or password;
// http only for a loopback host when plainHttpOnLoopback is on. Everything else is refused.
bool IsAcceptedUrl(const QUrl& url, bool plainHttpOnLoopback);

// The two feed addresses on the endpoints' web host. versionText goes into the script's query.
QUrl ScriptUrl(const UpdateEndpoints& endpoints, const QString& versionText);
QUrl StaticFileUrl(const UpdateEndpoints& endpoints);

} // namespace UpdateUrls
