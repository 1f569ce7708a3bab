// SSH identification lines as servers send them, with what may come before them.

#include "scanner/SshBanner.h"

#include <gtest/gtest.h>

namespace {

// The identification line is the first line starting with "SSH-" in upper case. Software runs to
// the first blank, and Comments take the rest with inner blanks kept.
TEST(SshBanner, ReadsTheIdentificationLine)
{
    struct Case {
        const char* What;
        QByteArray Bytes;
        const char* Protocol;
        const char* Software;
        const char* Comments;
    } const cases[] = {
        {"OpenSSH", "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n", "2.0", "OpenSSH_9.2p1", "Debian-2+deb12u3"},
        {"no comments", "SSH-2.0-dropbear_2022.83\r\n", "2.0", "dropbear_2022.83", ""},
        {"a dash in the software version", "SSH-2.0-Cisco-1.25\r\n", "2.0", "Cisco-1.25", ""},
        {"both protocol versions", "SSH-1.99-OpenSSH_3.9p1\r\n", "1.99", "OpenSSH_3.9p1", ""},
        {"comments with blanks", "SSH-2.0-ROSSSH a b  c\r\n", "2.0", "ROSSSH", "a b  c"},
        {"a blank and no comment", "SSH-2.0-x \r\n", "2.0", "x", ""},
        {"bare LF", "SSH-2.0-libssh_0.10.4\n", "2.0", "libssh_0.10.4", ""},
        {"lines before it", "Welcome to lab-gw\r\n\r\nauthorised use only\nSSH-2.0-OpenSSH_8.4\r\n", "2.0",
         "OpenSSH_8.4", ""},
        {"key exchange right behind it", QByteArray("SSH-2.0-OpenSSH_9.2p1\r\n\x00\x00\x05\xdc\x08\x14", 29), "2.0",
         "OpenSSH_9.2p1", ""},
    };
    for (const Case& c : cases) {
        const auto banner = SshBanner::Read(c.Bytes);
        ASSERT_EQ(banner.State, ReadState::Complete) << c.What;
        EXPECT_EQ(banner.ProtocolVersion, QLatin1String(c.Protocol)) << c.What;
        EXPECT_EQ(banner.SoftwareVersion, QLatin1String(c.Software)) << c.What;
        EXPECT_EQ(banner.Comments, QLatin1String(c.Comments)) << c.What;
        // Length counts every byte consumed through the LF that ends the identification line,
        // including lines before it. Key exchange bytes that follow are not counted, so a caller
        // can continue from there.
        EXPECT_EQ(banner.Length, c.Bytes.indexOf("SSH-") + c.Bytes.mid(c.Bytes.indexOf("SSH-")).indexOf('\n') + 1)
            << c.What;
    }
}

TEST(SshBanner, StatesOfOddLines)
{
    // 8 bytes of "SSH-2.0-" plus MaxLineBytes - 10 x's plus CR LF make exactly MaxLineBytes. The
    // limit therefore includes the line ending.
    const QByteArray longest = "SSH-2.0-" + QByteArray(SshBanner::MaxLineBytes - 10, 'x'); // + CR LF = 255
    QByteArray twentyLines;
    // Exactly MaxLinesBefore lines before the identification are still accepted; one more makes
    // the read Malformed.
    for (int i = 0; i < SshBanner::MaxLinesBefore; ++i)
        twentyLines += "line\r\n";
    struct Case {
        const char* What;
        QByteArray Bytes;
        ReadState State;
    } const cases[] = {
        {"nothing yet", "", ReadState::Incomplete},
        {"line without its end", "SSH-2.0-OpenSSH", ReadState::Incomplete},
        {"only lines before it so far", "hello\r\n", ReadState::Incomplete},
        {"255 bytes with CR LF", longest + "\r\n", ReadState::Complete},
        {"256 bytes with CR LF", longest + "x\r\n", ReadState::Malformed},
        {"255 bytes and no end", longest + "xx", ReadState::Malformed},
        {"254 bytes and no end", longest + "x", ReadState::Incomplete},
        {"a long line before it", QByteArray(300, 'a') + "\r\nSSH-2.0-x\r\n", ReadState::Malformed},
        {"20 lines before it", twentyLines + "SSH-2.0-x\r\n", ReadState::Complete},
        {"21 lines before it", twentyLines + "line\r\nSSH-2.0-x\r\n", ReadState::Malformed},
        {"no software version", "SSH-2.0-\r\n", ReadState::Malformed},
        {"no second dash", "SSH-2.0\r\n", ReadState::Malformed},
        {"no protocol version", "SSH--OpenSSH\r\n", ReadState::Malformed},
        {"blank in the protocol version", "SSH-2 0-OpenSSH\r\n", ReadState::Malformed},
        {"software version starting with a blank", "SSH-2.0- OpenSSH\r\n", ReadState::Malformed},
        {"tab", "SSH-2.0-OpenSSH\tx\r\n", ReadState::Malformed},
        {"DEL", "SSH-2.0-OpenSSH\x7f\r\n", ReadState::Malformed},
        {"NUL", QByteArray("SSH-2.0-Open\0SSH\r\n", 18), ReadState::Malformed},
        {"8-bit byte", "SSH-2.0-Caf\xe9\r\n", ReadState::Malformed},
        {"CR inside the line", "SSH-2.0-a\rb\r\n", ReadState::Malformed},
        {"lower case", "ssh-2.0-OpenSSH\r\nSSH-2.0-x\r\n", ReadState::Complete},
    };
    for (const Case& c : cases) {
        const auto banner = SshBanner::Read(c.Bytes);
        EXPECT_EQ(banner.State, c.State) << c.What;
        // Any state other than Complete leaves the fields empty and Length 0, so a caller cannot
        // consume bytes from a failed or partial read.
        if (c.State != ReadState::Complete) {
            EXPECT_TRUE(banner.SoftwareVersion.isEmpty()) << c.What;
            EXPECT_EQ(banner.Length, 0) << c.What;
        }
    }
}

// Every prefix stays Incomplete, even one that ends exactly after the greeting line's LF, until
// the identification line's own LF arrives.
TEST(SshBanner, CutBytesAreIncompleteUntilTheLineEnds)
{
    const QByteArray all = "Too many users, try later? No: greeting\r\nSSH-2.0-OpenSSH_9.2p1 Debian-2\r\n";
    for (qsizetype length = 0; length < all.size(); ++length)
        EXPECT_EQ(SshBanner::Read(all.left(length)).State, ReadState::Incomplete) << length;
    EXPECT_EQ(SshBanner::Read(all).State, ReadState::Complete);
}

} // namespace
