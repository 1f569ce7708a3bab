// HTTP GET against the lab's web servers: plain HTTP on 198.51.100.21, and HTTPS with a
// self-signed certificate on 198.51.100.22, which must be refused.

#include "core/GetHTTPNew.h"

#include "support/Lab.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test first requires the lab, then clears the proxy variables in both cases, so every fetch
// goes straight to the lab host and not through a proxy named by the environment.
class HttpLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUARVELIN_REQUIRE_LAB();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(name);
    }
};

TEST_F(HttpLab, APageArrivesFromALabHost)
{
    QByteArray bytes;
    // An empty returned string means the fetch succeeded, and the page's bytes are then in the
    // buffer.
    EXPECT_EQ(GetHTTPNew::FetchURL(QStringLiteral("http://198.51.100.21/"), bytes, QStringLiteral("r"),
                                   QStringLiteral("Quarvelin"), 30000),
              QString());
    EXPECT_TRUE(bytes.contains("qv-lab 198.51.100.21")) << bytes.toStdString();
}

TEST_F(HttpLab, AnUntrustedCertificateIsRefused)
{
    // The buffer is filled beforehand so the test can show that a refused fetch leaves the
    // caller's bytes as they were.
    QByteArray bytes("kept");
    const QString result = GetHTTPNew::FetchURL(QStringLiteral("https://198.51.100.22/"), bytes, QString(),
                                                QStringLiteral("Quarvelin"), 30000);
    // Code 60 is libcurl's code for a peer certificate it cannot verify; only the prefix is
    // checked, so the text inside the parentheses may vary.
    EXPECT_TRUE(result.startsWith(QStringLiteral("ERROR opening URL https://198.51.100.22/: 60 ("))) << result.toStdString();
    EXPECT_EQ(bytes, QByteArray("kept"));
}

TEST_F(HttpLab, AHostWithoutServerRefusesTheConnection)
{
    QByteArray bytes;
    const QString result = GetHTTPNew::FetchURL(QStringLiteral("http://198.51.100.23/"), bytes, QString(),
                                                QStringLiteral("Quarvelin"), 30000);
    // Here the whole message is fixed: code 7 with libcurl's text, because nothing listens on that
    // host.
    EXPECT_EQ(result, QStringLiteral("ERROR opening URL http://198.51.100.23/: 7 (Couldn't connect to server)"));
}

} // namespace
