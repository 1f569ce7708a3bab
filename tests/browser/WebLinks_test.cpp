#include "browser/WebLinks.h"

#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

using WebLinks::ClickButton;

namespace {

QString LinkText(const std::optional<QUrl>& url)
{
    return url ? url->toString() : QStringLiteral("(none)");
}

TEST(WebLinks, DottedQuads)
{
    struct Case {
        QString Text;
        bool Valid;
    };
    const Case cases[] = {
        {"1.2.3.4", true},         {"0.0.0.0", true},          {"255.255.255.255", true},
        {"192.168.001.010", true}, {"1.2.3", false},           {"1.2.3.4.5", false},
        {"1.2.3.256", false},      {"1.2.3.4 evil", false},    {" 1.2.3.4", false},
        {"1.2.3.4/", false},       {"0x1.2.3.4", false},       {"1.2.3.0004", false},
        {"1..3.4", false},         {"", false},                {"1.2.3.-4", false},
        {QString::fromUtf16(u"1.2.3.\u0664"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebLinks::IsDottedQuad(c.Text), c.Valid) << c.Text.toStdString();
}

TEST(WebLinks, AddressClicks)
{
    struct Case {
        QString Text;
        const char* Icon;
        ClickButton Button;
        const char* Link;
    };
    const Case cases[] = {
        {"10.0.0.5", "HTTP9x17", ClickButton::Left, "http://10.0.0.5/"},
        {"10.0.0.5", "HTTPHTTPS9x17", ClickButton::Left, "http://10.0.0.5/"},
        {"10.0.0.5", "HTTPS9x17", ClickButton::Left, "https://10.0.0.5/"},
        {"10.0.0.5", "HTTPHTTPS9x17", ClickButton::Right, "https://10.0.0.5/"},
        {"10.0.0.5", "HTTPS9x17", ClickButton::Right, "https://10.0.0.5/"},
        {"10.0.0.5", "HTTP9x17", ClickButton::Right, "http://10.0.0.5/"},
        {"10.0.0.5", "Blank17", ClickButton::Left, "(none)"},
        {"10.0.0.5", "HTTPS9x17Gold", ClickButton::Left, "(none)"},
        {"10.0.0.5", "HTTP9x17", ClickButton::Other, "(none)"},
        {"1.2.3.4 evil", "HTTP9x17", ClickButton::Left, "(none)"},
        {"1.2.3.4@evil.example", "HTTP9x17", ClickButton::Left, "(none)"},
        {"evil.example/1.2.3.4", "HTTP9x17", ClickButton::Left, "(none)"},
        {"javascript:alert(1)", "HTTP9x17", ClickButton::Left, "(none)"},
        {"", "HTTP9x17", ClickButton::Left, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkText(WebLinks::AddressClickLink(c.Text, QString::fromLatin1(c.Icon), c.Button)),
                  QString::fromLatin1(c.Link))
            << c.Text.toStdString() << " " << c.Icon;
    EXPECT_FALSE(WebLinks::AddressLink(QStringLiteral("file"), QStringLiteral("1.2.3.4")));
    EXPECT_FALSE(WebLinks::AddressLink(QStringLiteral("javascript"), QStringLiteral("1.2.3.4")));
}

TEST(WebLinks, ShareLinks)
{
    struct Case {
        QString Text;
        const char* Link;
    };
    const Case cases[] = {
        {"NAS-1", "smb://nas-1/"},
        {"NAS-1\\Public", "smb://nas-1/Public"},
        {"\\\\NAS-1\\Public", "smb://nas-1/Public"},
        {"nas.lan/C$", "smb://nas.lan/C$"},
        {"10.0.0.7", "smb://10.0.0.7/"},
        {"", "(none)"},
        {"host/../x", "(none)"},
        {"host/..", "(none)"},
        {"host\\a\\b", "(none)"},
        {"user@host", "(none)"},
        {"user:pw@host", "(none)"},
        {"my host", "(none)"},
        {"host\\my share", "(none)"},
        {"javascript:alert(1)", "(none)"},
        {"file:///etc/passwd", "(none)"},
        {"http://evil.example", "(none)"},
        {"-host", "(none)"},
        {"host.", "(none)"},
        {"a..b", "(none)"},
        {"host?x=1", "(none)"},
        {"host#frag", "(none)"},
        {"host%2f..", "(none)"},
        {QString::fromUtf16(u"h\u00f6st"), "(none)"},
        {QString::fromUtf16(u"host\\\u0161are"), "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkText(WebLinks::ShareLink(c.Text)), QString::fromLatin1(c.Link)) << c.Text.toStdString();
}

TEST(WebLinks, LinkCells)
{
    EXPECT_TRUE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QStringLiteral("HTTP9x17"), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QStringLiteral("Blank17"), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QString(), false));
    EXPECT_TRUE(WebLinks::IsLinkCell(QStringLiteral("NBAccessBy"), QString(), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBAccessBy"), QString(), true));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBMac"), QStringLiteral("HTTP9x17"), false));
}

TEST(WebLinks, ClickTiming)
{
    struct Case {
        bool OnAddress;
        std::int64_t Now;
        std::int64_t HoverStart;
        std::int64_t LastLaunch;
        bool Allowed;
    };
    const Case cases[] = {
        {true, 10'400, 10'000, 0, false},     // hovered 400 ms
        {true, 10'600, 10'000, 0, true},      // hovered 600 ms
        {true, 10'600, 0, 0, false},          // never hovered a link
        {true, 20'000, 19'000, 17'000, false}, // 3 s after a launch
        {true, 20'000, 19'000, 14'000, true},  // 6 s after a launch
        {false, 20'000, 0, 17'000, false},
        {false, 20'000, 0, 15'000, true},
        {false, 100, 0, 0, true},             // nothing launched yet
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebLinks::ClickAllowed(c.OnAddress, c.Now, c.HoverStart, c.LastLaunch), c.Allowed)
            << c.Now << " " << c.HoverStart << " " << c.LastLaunch;
}

TEST(WebLinks, LaunchOpensOnlyCheckedLinks)
{
    ScriptedShell shell;
    EXPECT_TRUE(WebLinks::Launch(WebLinks::ShareLink(QStringLiteral("NAS-1\\Public"))));
    EXPECT_FALSE(WebLinks::Launch(WebLinks::ShareLink(QStringLiteral("user@host"))));
    EXPECT_FALSE(WebLinks::Launch(std::nullopt));
    EXPECT_TRUE(WebLinks::Launch(WebLinks::AddressClickLink(QStringLiteral("10.0.0.5"), QStringLiteral("HTTPS9x17"),
                                                            ClickButton::Left)));
    ASSERT_EQ(shell.OpenedLinks.size(), 2);
    EXPECT_EQ(shell.OpenedLinks[0].toString(), QStringLiteral("smb://nas-1/Public"));
    EXPECT_EQ(shell.OpenedLinks[1].toString(), QStringLiteral("https://10.0.0.5/"));
}

} // namespace
