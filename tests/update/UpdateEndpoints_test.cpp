/*
 * Checks the default update endpoints, the script and static-file addresses built from them, and
 * which feed links are accepted. Plain http is allowed only when PlainHttpOnLoopback is set and
 * the host is a numeric loopback address. Otherwise addresses are https, and links with another
 * scheme, with user information or without a host are refused.
 */
#include "update/UpdateEndpoints.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateEndpoints, DefaultsNameAReservedDomainAndNoResolvers)
{
    const UpdateEndpoints endpoints;
    EXPECT_TRUE(endpoints.WebHost.endsWith(QStringLiteral(".invalid")));
    EXPECT_TRUE(endpoints.BareDomain.endsWith(QStringLiteral(".invalid")));
    EXPECT_TRUE(endpoints.PublicResolvers.isEmpty());
    EXPECT_FALSE(endpoints.PlainHttpOnLoopback);
    // The installed version goes into the query with a leading "v", as in ver=v1.2.3.
    EXPECT_EQ(UpdateUrls::ScriptUrl(endpoints, QStringLiteral("1.2.3")).toString(),
              QStringLiteral("https://www.quarvelin.invalid/updates/quarvelinupdate.php/?ver=v1.2.3"));
    EXPECT_EQ(UpdateUrls::StaticFileUrl(endpoints).toString(),
              QStringLiteral("https://www.quarvelin.invalid/updates/quarvelinupdate.dat"));
}

TEST(UpdateEndpoints, PlainHttpOnlyForALoopbackTestHost)
{
    UpdateEndpoints endpoints;
    endpoints.PlainHttpOnLoopback = true;
    // The flag alone changes nothing: with the default host the scheme stays https.
    EXPECT_EQ(UpdateUrls::StaticFileUrl(endpoints).scheme(), QStringLiteral("https"));
    endpoints.WebHost = QStringLiteral("127.0.0.1");
    endpoints.Port = 8080;
    // A loopback host with a port gives plain http, and the port is carried into the address.
    EXPECT_EQ(UpdateUrls::StaticFileUrl(endpoints).toString(), QStringLiteral("http://127.0.0.1:8080/updates/quarvelinupdate.dat"));
}

TEST(UpdateEndpoints, AcceptsOnlyHttpsLinksFromTheFeed)
{
    struct Case {
        const char* Url;
        bool PlainLoopback;
        bool Accepted;
    };
    const Case cases[] = {
        {"https://dl.quarvelin.invalid/q.deb", false, true},
        {"https://dl.quarvelin.invalid:8443/q.deb", false, true},
        {"http://dl.quarvelin.invalid/q.deb", false, false},
        {"http://dl.quarvelin.invalid/q.deb", true, false},
        {"http://127.0.0.1:8080/q.deb", false, false},
        {"http://127.0.0.1:8080/q.deb", true, true},
        {"http://127.9.9.9/q.deb", true, true},
        {"http://128.0.0.1/q.deb", true, false},
        {"http://localhost/q.deb", true, false},
        {"file:///etc/passwd", true, false},
        {"smb://server/share/q.deb", true, false},
        {"ftp://dl.quarvelin.invalid/q.deb", true, false},
        {"javascript:alert(1)", true, false},
        {"/usr/bin/xterm", true, false},
        {"https://user:pw@dl.quarvelin.invalid/q.deb", false, false},
        {"https:///q.deb", false, false},
        {"", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateUrls::IsAcceptedUrl(QUrl(QString::fromLatin1(c.Url)), c.PlainLoopback), c.Accepted) << c.Url;
}

} // namespace
