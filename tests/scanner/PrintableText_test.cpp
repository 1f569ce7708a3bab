// Device text made safe for a grid cell.

#include "scanner/PrintableText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(PrintableText, DeviceBytesAreUtf8OrElseLatin1)
{
    EXPECT_EQ(PrintableText::FromDeviceBytes("B\xc3\xbcro"), QStringLiteral("B\u00fcro"));
    EXPECT_EQ(PrintableText::FromDeviceBytes("B\xfcro"), QStringLiteral("B\u00fcro"));
    // One bad sequence makes the whole text Latin-1, so no letter is lost to U+FFFD.
    EXPECT_EQ(PrintableText::FromDeviceBytes("\xc3\xbc \xfc"), QStringLiteral("\u00c3\u00bc \u00fc"));
    EXPECT_EQ(PrintableText::FromDeviceBytes(""), QString());
}

TEST(PrintableText, ControlAndFormatCharactersNeverPass)
{
    using namespace std::string_view_literals;
    struct Case {
        std::u16string_view Text, Printable, Collapsed;
    } const cases[] = {
        {u"plain text", u"plain text", u"plain text"},
        {u"a\r\nb\tc", u"a  b c", u"a b c"},
        {u"  both ends  ", u"  both ends  ", u"both ends"},
        {u"name\0\0"sv, u"name", u"name"},
        {u"a\0b"sv, u"a\ufffdb", u"a\ufffdb"},
        {u"\x1b[2J", u"\ufffd[2J", u"\ufffd[2J"},
        {u"a\x85z", u"a z", u"a z"},            // NEL
        {u"a\u2028b\u2029c", u"a b c", u"a b c"}, // line and paragraph separators
        {u"a\u202eb\u200bc", u"a\ufffdb\ufffdc", u"a\ufffdb\ufffdc"},
        {u"x\U000E0041y", u"x\ufffdy", u"x\ufffdy"}, // a tag character outside the BMP
        {u"\U0001F5A8", u"\U0001F5A8", u"\U0001F5A8"},
        {u"a\u00a0\u00a0b", u"a\u00a0\u00a0b", u"a b"},
    };
    for (const Case& c : cases) {
        const QStringView text(c.Text);
        EXPECT_EQ(PrintableText::Printable(text, 100), QStringView(c.Printable)) << text.toString().toStdString();
        EXPECT_EQ(PrintableText::Collapsed(text, 100), QStringView(c.Collapsed)) << text.toString().toStdString();
    }
    // A lone surrogate is no character.
    const QChar lone[] = {QLatin1Char('a'), QChar(0xD800), QLatin1Char('b')};
    EXPECT_EQ(PrintableText::Printable(QStringView(lone, 3), 10), QStringLiteral("a\ufffdb"));
}

TEST(PrintableText, CutsAtTheLimitWithoutSplittingAPair)
{
    EXPECT_EQ(PrintableText::Printable(u"abcdef", 4), QStringLiteral("abcd"));
    EXPECT_EQ(PrintableText::Printable(u"abc\U0001F5A8", 4), QStringLiteral("abc"));
    EXPECT_EQ(PrintableText::Printable(u"abc\U0001F5A8", 5), QStringLiteral("abc\U0001F5A8"));
    // Collapsing comes before the cut, and a blank before a cut is not kept.
    EXPECT_EQ(PrintableText::Collapsed(u"a    b    c", 3), QStringLiteral("a b"));
    EXPECT_EQ(PrintableText::Collapsed(u"ab    cd", 3), QStringLiteral("ab"));
    EXPECT_EQ(PrintableText::Printable(u"abc", 0), QString());
}

} // namespace
