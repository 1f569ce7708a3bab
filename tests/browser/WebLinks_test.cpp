/*
 * Checks how WebLinks turns grid text into links and when it lets a click open one. Address cells
 * become http or https links chosen by icon key and mouse button, and share text becomes smb
 * links. The remaining tests cover which cells count as links, the timing rules for clicks, and
 * that Launch passes on only links the builders returned. LinkText turns each optional result into
 * text, so every table compares plain strings and a refused input reads "(none)". ScriptedShell
 * collects what Launch opens in OpenedLinks.
 */
#include "browser/WebLinks.h"

#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

using WebLinks::ClickButton;

namespace {

// The link as the desktop receives it, percent-encoding included.
QString LinkText(const std::optional<QUrl>& url)
{
    // toEncoded keeps percent escapes such as %20, and an encoded URL is ASCII, so fromLatin1
    // loses nothing. An empty optional gives the "(none)" that the tables expect for refused text.
    return url ? QString::fromLatin1(url->toEncoded()) : QStringLiteral("(none)");
}

// From the table: HTTP9x17 gives http and HTTPS9x17 gives https with either button. HTTPHTTPS9x17
// gives http on a left click and https on a right click. Any other icon, the Other button, or text
// that is not a plain dotted address gives no link.
TEST(WebLinks, AddressClicks)
{
    // Text is a QString so the empty-text case fits, while Icon and Link stay C strings converted
    // with fromLatin1 at comparison.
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
        {"010.0.0.5", "HTTP9x17", ClickButton::Left, "(none)"}, // octal to some readers: 8.0.0.5
        {"1.2.3.4@evil.example", "HTTP9x17", ClickButton::Left, "(none)"},
        {"evil.example/1.2.3.4", "HTTP9x17", ClickButton::Left, "(none)"},
        {"javascript:alert(1)", "HTTP9x17", ClickButton::Left, "(none)"},
        {"", "HTTP9x17", ClickButton::Left, "(none)"},
    };
    // The streamed text and icon name the failing row, since one EXPECT covers the whole table.
    for (const Case& c : cases)
        EXPECT_EQ(LinkText(WebLinks::AddressClickLink(c.Text, QString::fromLatin1(c.Icon), c.Button)),
                  QString::fromLatin1(c.Link))
            << c.Text.toStdString() << " " << c.Icon;
    // AddressLink takes a scheme and a host; the file and javascript schemes give no link even
    // with a valid address.
    EXPECT_FALSE(WebLinks::AddressLink(QStringLiteral("file"), QStringLiteral("1.2.3.4")));
    EXPECT_FALSE(WebLinks::AddressLink(QStringLiteral("javascript"), QStringLiteral("1.2.3.4")));
}

TEST(WebLinks, ShareLinks)
{
    struct Case {
        QString Text;
        const char* Link;
    };
    // Built by concatenation so the control character, and below the trailing NUL, sit inside the
    // QString instead of ending a C string literal.
    const QString control = QStringLiteral("nas\\Sha") + QChar(u'\x01') + QStringLiteral("red");
    const QString withNul = QStringLiteral("nas\\Public") + QChar(u'\0');
    const Case cases[] = {
        // Host names, NetBIOS names and addresses.
        {"NAS-1", "smb://nas-1/"},
        {"NAS-1\\Public", "smb://nas-1/Public"},
        {"\\\\NAS-1\\Public", "smb://nas-1/Public"},
        {"nas.lan/C$", "smb://nas.lan/C$"},
        {"10.0.0.7", "smb://10.0.0.7/"},
        {"\\\\FILE_SRV01\\Public", "smb://file_srv01/Public"},
        {"_SRV\\x", "smb://_srv/x"},
        {"a_b.lan", "smb://a_b.lan/"},
        // Share names: hidden shares, dots, underscores, inner blanks (percent-encoded).
        {"\\\\nas\\Shared Docs", "smb://nas/Shared%20Docs"},
        {"nas\\My  Music", "smb://nas/My%20%20Music"},
        {"SRV\\ADMIN$", "smb://srv/ADMIN$"},
        {"srv\\print$", "smb://srv/print$"},
        {"srv\\team_docs-2.old", "smb://srv/team_docs-2.old"},
        // Empty texts and empty parts.
        {"", "(none)"},
        {"\\\\", "(none)"},
        {"\\\\nas\\", "(none)"},
        {"\\\\\\share", "(none)"},
        {"\\\\\\\\nas\\share", "(none)"},
        // More path levels than host and share, and parent steps.
        {"host/../x", "(none)"},
        {"host/..", "(none)"},
        {"host\\a\\b", "(none)"},
        {"nas\\Shared Docs\\x", "(none)"},
        {"nas\\a..b", "(none)"},
        {"nas\\.hidden", "(none)"},
        {"..\\..\\etc", "(none)"},
        // Blanks at the ends, blanks in host names, other white space.
        {" nas\\share", "(none)"},
        {"nas \\share", "(none)"},
        {"nas\\ share", "(none)"},
        {"nas\\share ", "(none)"},
        {"\\\\nas\\Shared Docs ", "(none)"},
        {"my host", "(none)"},
        {"nas\\Shared\tDocs", "(none)"},
        {QString::fromUtf16(u"nas\\Shared\u00a0Docs"), "(none)"},
        {control, "(none)"},
        {withNul, "(none)"},
        // Anything that could turn the link into another one.
        {"user@host", "(none)"},
        {"user:pw@host", "(none)"},
        {"nas\\a@b", "(none)"},
        {"nas:445\\share", "(none)"},
        {"nas\\c:", "(none)"},
        {"javascript:alert(1)", "(none)"},
        {"file:///etc/passwd", "(none)"},
        {"http://evil.example", "(none)"},
        {"smb://nas/share", "(none)"},
        {"host?x=1", "(none)"},
        {"nas\\share?x=1", "(none)"},
        {"host#frag", "(none)"},
        {"nas\\share#frag", "(none)"},
        {"host%2f..", "(none)"},
        {"nas\\Shared%20Docs", "(none)"},
        {"host\" & calc", "(none)"},
        {"nas\\a;b", "(none)"},
        // Host names that are not names.
        {"-host", "(none)"},
        {"host-", "(none)"},
        {"host.", "(none)"},
        {"a..b", "(none)"},
        {"2", "(none)"},                  // QUrl would open 0.0.0.2
        {"10.1\\share", "(none)"},        // 10.0.0.1
        {"010.0.0.7", "(none)"},          // octal: 8.0.0.7
        {"0x7f.0.0.1\\share", "(none)"},  // 127.0.0.1
        {"3232235777", "(none)"},         // 192.168.1.1
        {QString(254, u'a'), "(none)"},
        {QString::fromUtf16(u"h\u00f6st"), "(none)"},
        {QString::fromUtf16(u"host\\\u0161are"), "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkText(WebLinks::ShareLink(c.Text)), QString::fromLatin1(c.Link)) << c.Text.toStdString();

    // Share names of up to 80 characters.
    const QString longest(80, u'x');
    // The boundary is exact: an 80-character share name is accepted and 81 characters are refused.
    EXPECT_EQ(LinkText(WebLinks::ShareLink(QStringLiteral("nas\\") + longest)), QStringLiteral("smb://nas/") + longest);
    EXPECT_EQ(LinkText(WebLinks::ShareLink(QStringLiteral("nas\\") + longest + u'x')), QStringLiteral("(none)"));
}

// An NBIP cell is a link only with a link icon: HTTP9x17 counts, while Blank17 and no icon do not.
// An NBAccessBy cell counts with no icon unless the third argument is true. An NBMac cell never
// counts, even with an HTTP icon.
TEST(WebLinks, LinkCells)
{
    EXPECT_TRUE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QStringLiteral("HTTP9x17"), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QStringLiteral("Blank17"), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBIP"), QString(), false));
    EXPECT_TRUE(WebLinks::IsLinkCell(QStringLiteral("NBAccessBy"), QString(), false));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBAccessBy"), QString(), true));
    EXPECT_FALSE(WebLinks::IsLinkCell(QStringLiteral("NBMac"), QStringLiteral("HTTP9x17"), false));
}

// On an address, the pointer must have hovered long enough (400 ms refused, 600 ms allowed) and no
// launch may be recent (3 s refused, 6 s allowed). Off an address only the launch gap counts: 3 s
// is refused and 5 s is allowed.
TEST(WebLinks, ClickTiming)
{
    struct Case {
        bool OnAddress;
        // All three times are milliseconds on one clock; 0 in HoverStart means no hover and 0 in
        // LastLaunch means no launch yet, as the last two rows show.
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

// A refused text gives nullopt, and Launch returns false for it and for a bare nullopt. Only the
// two built links are opened, in call order.
TEST(WebLinks, LaunchOpensOnlyCheckedLinks)
{
    // Created before the Launch calls; OpenedLinks then holds the links they opened.
    ScriptedShell shell;
    EXPECT_TRUE(WebLinks::Launch(WebLinks::ShareLink(QStringLiteral("NAS-1\\Public"))));
    EXPECT_FALSE(WebLinks::Launch(WebLinks::ShareLink(QStringLiteral("user@host"))));
    EXPECT_FALSE(WebLinks::Launch(std::nullopt));
    EXPECT_TRUE(WebLinks::Launch(WebLinks::AddressClickLink(QStringLiteral("10.0.0.5"), QStringLiteral("HTTPS9x17"),
                                                            ClickButton::Left)));
    // ASSERT stops the test before the two lines below index past a short list.
    ASSERT_EQ(shell.OpenedLinks.size(), 2);
    EXPECT_EQ(shell.OpenedLinks[0].toString(), QStringLiteral("smb://nas-1/Public"));
    EXPECT_EQ(shell.OpenedLinks[1].toString(), QStringLiteral("https://10.0.0.5/"));
}

} // namespace
