/*
 * Drives each text helper through tables of rows, each with an input and the exact result
 * expected. Edge cases sit beside the plain ones: empty texts, numbers out of range, malformed
 * hex, missing or overlapping tags, and names that miss a table by one character. Text turns a
 * UTF-16 literal into a QString, so rows with non-ASCII letters need no escapes.
 */
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

namespace {

// Reads the null-terminated char16_t literal to its end, so the tables' literals compare directly
// against QString results.
QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(TextHelpers, PieceOfGivesTheNthField)
{
    struct Case {
        const char16_t* Text;
        std::int32_t N;
        char16_t Delimiter;
        const char16_t* Expected;
    };
    // Fields count from 1. A number of 0, a negative one or one past the last field gives an empty
    // text. An empty field between two delimiters still counts: in "a,,b" field 2 is empty and
    // field 3 is "b". The largest int32 must not overflow.
    const Case cases[] = {
        {u"a,b,c", 1, u',', u"a"},
        {u"a,b,c", 2, u',', u"b"},
        {u"a,b,c", 3, u',', u"c"},
        {u"a,b,c", 4, u',', u""},
        {u"a,b,c", 0, u',', u""},
        {u"a,b,c", -1, u',', u""},
        {u"a,,b", 2, u',', u""},
        {u"a,,b", 3, u',', u"b"},
        {u"a,b,", 3, u',', u""},
        {u"a,b,", 4, u',', u""},
        {u"", 1, u',', u""},
        {u"abc", 1, u',', u"abc"},
        {u"192.168.1.7", 3, u'.', u"1"},
        {u"key|Value|x", 2, u'|', u"Value"},
        {u"aXbxc", 2, u'x', u"c"},   // the delimiter is found with case
        {u"a,b", 2147483647, u',', u""},
    };
    // The delimiter is matched with case. With 'x', "aXbxc" splits into "aXb" and "c", so field 2
    // is "c".
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::PieceOf(Text(c.Text), c.N, QChar(c.Delimiter)), Text(c.Expected))
            << Text(c.Text).toStdString() << " n=" << c.N;
}

TEST(TextHelpers, ContainsNeedsTwoNonEmptyTexts)
{
    struct Case {
        const char16_t* Text;
        const char16_t* Find;
        bool Exact;
        bool Expected;
    };
    // True needs both texts non-empty. Exact false compares without case, also past ASCII; exact
    // true needs the same case.
    const Case cases[] = {
        {u"Hello World", u"world", false, true},
        {u"Hello World", u"world", true, false},
        {u"Hello World", u"World", true, true},
        {u"ÄPFEL", u"äpfel", false, true},  // case folding beyond ASCII
        {u"ÄPFEL", u"äpfel", true, false},
        {u"abc", u"", false, false},         // the empty text occurs everywhere, yet gives False
        {u"abc", u"", true, false},
        {u"", u"a", false, false},
        {u"", u"", false, false},
        {u"abc", u"abcd", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::Contains(Text(c.Text), Text(c.Find), c.Exact), c.Expected)
            << Text(c.Text).toStdString() << " / " << Text(c.Find).toStdString() << " exact=" << c.Exact;
}

TEST(TextHelpers, MD5HexDigestsTheUtf8Bytes)
{
    // The digests are expected in upper-case hex. The "ä" row checks that the helper hashes the
    // text's UTF-8 bytes.
    EXPECT_EQ(TextHelpers::MD5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(TextHelpers::MD5Hex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(TextHelpers::MD5Hex(Text(u"ä")), QStringLiteral("8419B71C87A225A2C70B50486FBEE545"));
}

TEST(TextHelpers, HexPairsToTextReadsPairsFromTheLeft)
{
    struct Case {
        QString Text;
        QString Expected;
    };
    // Digits are read two at a time from the left, and a hex pair becomes the character with that
    // code: "414243" gives "ABC". A pair that is not a hex number comes out as "&H" plus the pair.
    // In " 141" the pair " 1" gives "&H 1" and "41" gives "A". A lone last digit is dropped, and
    // "00" stays as a NUL inside the text.
    const Case cases[] = {
        {QStringLiteral("414243"), QStringLiteral("ABC")},
        {QStringLiteral("41424"), QStringLiteral("AB")},       // a lone last digit is ignored
        {QStringLiteral("6a6B"), QStringLiteral("jk")},        // both cases
        {QStringLiteral("4G41"), QStringLiteral("&H4GA")},     // a pair that is no hex number
        {QStringLiteral(" 141"), QStringLiteral("&H 1A")},
        {QStringLiteral("-141"), QStringLiteral("&H-1A")},
        {QStringLiteral("E9FF"), Text(u"éÿ")},                 // codes map to U+0000..U+00FF
        {QStringLiteral("410042"), QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B")},
        {QString(), QString()},
        {QStringLiteral("4"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::HexPairsToText(c.Text), c.Expected) << c.Text.toStdString();
}

TEST(TextHelpers, HexPairsToTextRefusesTextsOver32767Characters)
{
    // 32767 characters are the most taken: they make 16383 pairs, and the odd last digit is
    // dropped. One character more and the result is empty.
    const QString longest(32767, u'0');
    EXPECT_EQ(TextHelpers::HexPairsToText(longest).size(), 16383);
    EXPECT_EQ(TextHelpers::HexPairsToText(longest + u'0'), QString());
}

TEST(TextHelpers, TextBetweenTagsFindsTheFirstPair)
{
    struct Case {
        const char16_t* Text;
        const char16_t* Tag;
        std::int32_t Start;
        const char16_t* Expected;
    };
    // The tag matches without case, and Start is an index counted from 0 at which the search for
    // the opening tag begins. Start 1 skips the first "<a>", but a tag starting exactly at 1 is
    // still found. Start past the end, or negative, gives an empty text. Only one CR LF is dropped
    // after the opening tag and one before the closing tag. A closing tag that begins inside the
    // opening one is not taken, as in the last row.
    const Case cases[] = {
        {u"<INIT>\r\nabc\r\n</init>", u"INIT", 0, u"abc"},
        {u"<init>\r\n\r\nabc\r\n\r\n</INIT>", u"init", 0, u"\r\nabc\r\n"}, // one CR LF each side only
        {u"<a> x y </a>", u"a", 0, u" x y "},                               // blanks stay
        {u"<a>\nx\n</a>", u"a", 0, u"\nx\n"},                               // a bare LF is no CR LF
        {u"<a>\r\n</a>", u"a", 0, u""},
        {u"<a>one</a><a>two</a>", u"a", 0, u"one"},
        {u"<a>one</a><a>two</a>", u"a", 1, u"two"},                         // searched after the start
        {u"x<a>one</a>", u"a", 1, u"one"},
        {u"<a>one</a>", u"a", 100, u""},
        {u"<a>one</a>", u"a", -1, u""},
        {u"<a>one", u"a", 0, u""},
        {u"one</a>", u"a", 0, u""},
        {u"</a><a>one", u"a", 0, u""},        // a closing tag before the opening one does not count
        {u"<a></a>", u"a", 0, u""},
        {u"<>x</>", u"", 0, u"x"},
        {u"<a<>x</a<>", u"a<", 0, u"x"},
        {u"<></></>", u"></", 0, u""},         // a closing tag overlapping the opening one
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::TextBetweenTags(Text(c.Text), Text(c.Tag), c.Start), Text(c.Expected))
            << Text(c.Text).toStdString() << " start=" << c.Start;
}

TEST(TextHelpers, StripNullsRemovesEveryNul)
{
    // Every NUL goes, including two in a row at the end, and the text is changed in place.
    QString text = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") + QChar(u'\0') + QChar(u'\0');
    TextHelpers::StripNulls(text);
    EXPECT_EQ(text, QStringLiteral("ab"));
    QString clean = QStringLiteral("abc");
    TextHelpers::StripNulls(clean);
    EXPECT_EQ(clean, QStringLiteral("abc"));
}

TEST(TextHelpers, AlphaNumericOnlyKeepsAsciiLettersAndDigits)
{
    // Only A–Z, a–z and 0–9 stay; blanks, "-", "_", "!" and "é" are dropped.
    EXPECT_EQ(TextHelpers::AlphaNumericOnly(Text(u" AB-12 cd_é9! ")), QStringLiteral("AB12cd9"));
    EXPECT_EQ(TextHelpers::AlphaNumericOnly(QString()), QString());

    struct Case {
        const char16_t* Text;
        bool Expected;
    };
    // True only for a text of exactly one ASCII letter or digit. Two characters, an empty text,
    // "é" and a non-ASCII digit all give false.
    const Case cases[] = {
        {u"a", true}, {u"Z", true}, {u"0", true}, {u"9", true}, {u"ab", false}, {u"", false},
        {u" ", false}, {u"_", false}, {u"é", false}, {u"٣", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::IsAlphaNumericChar(Text(c.Text)), c.Expected) << Text(c.Text).toStdString();
}

TEST(TextHelpers, OSNameFromSMBFollowsTheNameTable)
{
    struct Case {
        const char16_t* NativeOS;
        const char16_t* Role;
        const char16_t* Expected;
    };
    // NativeOS is matched exactly, case and trailing blank included, and any text not in the table
    // gives an empty result, while "Offline?" comes back as it is. For some versions the role
    // chooses the name. With NT 5.2, only "Workstation 5.2" spelled with that case gives XP x64.
    // With NT 0.0, only a role of exactly "Linux" gives Linux, and any other role gives Samba.
    const Case cases[] = {
        {u"Windows NT 5.1", u"", u"Windows XP"},
        {u"Windows NT 5.0", u"", u"Windows 2000"},
        {u"Windows NT 4.0", u"", u"Windows NT 4.0"},
        {u"Windows 4.0", u"", u"Windows 9x/ME"},
        {u"Windows NT 5.2", u"Workstation 5.2", u"Windows XP x64"},
        {u"Windows NT 5.2", u"", u"Windows 2003"},
        {u"Windows NT 5.2", u"workstation", u"Windows 2003"},  // compared with case
        {u"Windows NT 0.0", u"Linux", u"Linux"},
        {u"Windows NT 0.0", u"Linux 2", u"Samba"},              // exactly "Linux" only
        {u"Windows NT 0.0", u"", u"Samba"},
        {u"Windows NT 6.0", u"Server 2008", u"Windows 2008"},
        {u"Windows NT 6.0", u"", u"Windows Vista"},
        {u"Windows NT 6.1", u"Server", u"Windows 7"},
        {u"Windows NT 6.2", u"Server", u"Windows 2012"},
        {u"Windows NT 6.2", u"", u"Windows 8"},
        {u"Windows 2.2", u"", u"Snap Server"},
        {u"Windows 1.51", u"", u"Windows for Workgroups"},
        {u"Windows NT 4.2", u"", u"Lanman Server"},
        {u"Windows NT 4.9", u"", u"Linux"},
        {u"Windows 1.0", u"", u"Print Server?"},
        {u"Offline?", u"", u"Offline?"},
        {u"Windows NT 6.3", u"", u""},
        {u"windows nt 5.1", u"", u""},
        {u"Windows NT 5.1 ", u"", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextHelpers::OSNameFromSMB(Text(c.NativeOS), Text(c.Role)), Text(c.Expected))
            << Text(c.NativeOS).toStdString() << " / " << Text(c.Role).toStdString();
}
