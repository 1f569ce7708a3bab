/*
 * Checks which links Shell::Current() passes on to the desktop, and what it answers when no
 * scripted shell stands in. Only http, https and smb links with a host and no login are opened,
 * whatever the scheme's case. The headless default opens nothing, answers Yes and gives no file.
 */
#include "core/Shell.h"
#include "support/ScriptedShell.h"

#include <gtest/gtest.h>

TEST(Shell, OnlyWebAndShareLinksReachTheDesktop)
{
    struct Case {
        const char* Url;
        bool Opened;
    };
    const Case cases[] = {
        {"http://198.51.100.7/", true},
        {"https://example.org/news", true},
        {"smb://fileserver/share", true},
        {"SMB://FILESERVER", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://198.51.100.7/", false},
        {"http://", false},                 // no host
        {"http://user:pw@198.51.100.7/", false}, // no logins smuggled in
        {"/usr/bin/xterm", false},
        {"", false},
    };
    ScriptedShell shell;
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.Url));
        EXPECT_EQ(Shell::Current().OpenLink(url), c.Opened) << c.Url;
    }
    // Exactly the four rows marked true must have reached the scripted shell. A refused link must
    // not be handed on at all.
    EXPECT_EQ(shell.OpenedLinks.size(), 4);
}

TEST(Shell, TheHeadlessDefaultOpensNothing)
{
    EXPECT_FALSE(Shell::Current().OpenLink(QUrl(u"https://example.org/"_qs)));
    // No ScriptedShell is alive in this test, so these are the default shell's answers.
    EXPECT_EQ(Shell::Current().ShowMessage(u"x"_qs, MessageIcon::None, MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_TRUE(Shell::Current().ShowFileDialog({}).isEmpty());
}
