#include "ping/EchoPayloads.h"

#include <gtest/gtest.h>

using namespace EchoPayloads;

namespace {

TEST(EchoPayloads, FirstPassAndRePingPayloads)
{
    EXPECT_EQ(FirstPassPayload(), QByteArray(32, '\0'));
    // A silent host's re-pings carry 64, 32 and 64 bytes after its 32-byte first echo.
    int size = FirstPassSize;
    std::vector<int> sizes;
    for (int pass = 2; pass <= 4; ++pass)
        sizes.push_back(size = NextRePingSize(size));
    EXPECT_EQ(sizes, (std::vector<int>{64, 32, 64}));
    EXPECT_EQ(RePingPayload(64), QByteArray(64, '*'));
    EXPECT_EQ(RePingPayload(-1), QByteArray());
}

TEST(EchoPayloads, RemeasurePayloadIsExactlyTheSizeAsked)
{
    const QByteArray text("abcdef");
    struct Case {
        const char* Name;
        QByteArray Text;
        int Size;
        std::int64_t Start;
        QByteArray Expected;
    };
    const Case cases[] = {
        {"inside the text", text, 3, 2, "bcd"},
        {"to the very end", text, 2, 5, "ef"},
        {"wraps at the end", text, 4, 5, "efab"},
        {"longer than the text", text, 14, 1, "abcdefabcdefab"},
        {"start past the end", text, 2, 8, "bc"},
        {"start below 1 (empty draw range)", text, 3, -1, "efa"},
        {"one byte", text, 1, 1, "a"},
        {"nothing asked", text, 0, 1, ""},
        {"no payload text", QByteArray(), 5, 1, "*****"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemeasurePayload(c.Text, c.Size, c.Start), c.Expected) << c.Name;
    EXPECT_EQ(RemeasurePayload(text, 70000, 1).size(), MaxSize);
}

} // namespace
