// Reading and writing the enhancement tag.

#include "export/EnhancementTag.h"

#include <gtest/gtest.h>

namespace {

const QString Head = QString::fromUtf16(EnhancementTag::TagHead);

// Head, path and facts joined by '|'.
QString Tag(const QString& path, const QString& facts)
{
    return Head + QLatin1Char('|') + path + QLatin1Char('|') + facts;
}

TEST(EnhancementTag, ReadTable)
{
    // In the facts field the first six digits carry the date, the next two the runs and the rest
    // the score: 15063001000137 reads as year 2015, 1 run and score 137.
    struct Case {
        QString Text;
        bool Usable;
        bool PrevEnhanced;
        int Runs;
        int Score;
        int Year;
    } cases[] = {
        {Tag(EnhancementTag::TagPath(), QStringLiteral("15063001000137")), true, true, 1, 137, 2015},
        // The address is compared ignoring case.
        {Tag(EnhancementTag::TagPath().toUpper(), QStringLiteral("15063002000200")), true, true, 2, 200, 2015},
        // Run digits 00: stored, but not usable.
        {Tag(EnhancementTag::TagPath(), QStringLiteral("15063000000050")), false, true, 0, 50, 2015},
        // A short third field: no run digits, the score digits present.
        {Tag(EnhancementTag::TagPath(), QStringLiteral("150630")), false, true, 0, 0, 2015},
        {Tag(EnhancementTag::TagPath(), QStringLiteral("1506300312")), true, true, 3, 12, 2015},
        // A fourth field is ignored.
        {Tag(EnhancementTag::TagPath(), QStringLiteral("15063004000009|extra")), true, true, 4, 9, 2015},
        // Runs beyond the field's reach are capped; garbage runs read 0.
        {Tag(EnhancementTag::TagPath(), QStringLiteral("1506309x000009")), false, true, 0, 9, 2015},
    };
    // Parse returns whether the tag is usable, but it fills the state whenever head and path
    // match: the raw text, the date, the runs, and the score in both score fields.
    for (const Case& c : cases) {
        EnhancementState s;
        EXPECT_EQ(EnhancementTag::Parse(c.Text, s), c.Usable) << c.Text.toStdString();
        EXPECT_EQ(s.PrevEnhanced, c.PrevEnhanced) << c.Text.toStdString();
        EXPECT_EQ(s.RunCount, c.Runs) << c.Text.toStdString();
        EXPECT_EQ(s.PrevScore, c.Score) << c.Text.toStdString();
        EXPECT_EQ(s.DevTypeScore, c.Score) << c.Text.toStdString();
        EXPECT_EQ(s.PrevTagDate.Year(), c.Year) << c.Text.toStdString();
        EXPECT_EQ(s.OldTagText, c.Text);
    }
}

TEST(EnhancementTag, WrongHeadOrAddressIsNoTagAndClearsTheMark)
{
    // The first text has its first two characters replaced, so the head is wrong; the second has
    // another path. Either one clears PrevEnhanced and OldTagText and leaves RunCount alone.
    for (const QString& text : {Tag(EnhancementTag::TagPath(), QStringLiteral("15063001000137")).replace(0, 2, QStringLiteral("db")),
                                Tag(QStringLiteral("other.example/x"), QStringLiteral("15063001000137"))}) {
        EnhancementState s;
        s.PrevEnhanced = true;
        s.RunCount = 5;
        EXPECT_FALSE(EnhancementTag::Parse(text, s));
        EXPECT_FALSE(s.PrevEnhanced);
        EXPECT_EQ(s.RunCount, 5);
        EXPECT_TRUE(s.OldTagText.isEmpty());
    }
    EnhancementState s;
    s.PrevEnhanced = true;
    // An empty text is not a tag, and PrevEnhanced keeps its earlier value.
    EXPECT_FALSE(EnhancementTag::Parse(QString(), s));
    EXPECT_TRUE(s.PrevEnhanced);
}

TEST(EnhancementTag, WriteClampsToTheFields)
{
    // Runs take two digits and the score six, so 100 is written as 99, 1234567 as 999999, and
    // negative values as zeros.
    const OleDate day = *OleDate::FromParts(2026, 12, 15);
    struct Case {
        std::int64_t Runs;
        std::int64_t Score;
        QString Facts;
    } cases[] = {
        {1, 137, QStringLiteral("26121501000137")},
        {100, 1234567, QStringLiteral("26121599999999")},
        {-3, -5, QStringLiteral("26121500000000")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnhancementTag::Build(day, c.Runs, c.Score), Tag(EnhancementTag::TagPath(), c.Facts));
}

TEST(EnhancementTag, WrittenTagReadsBack)
{
    EnhancementState s;
    // Build and Parse agree: runs, score and month read back as written.
    ASSERT_TRUE(EnhancementTag::Parse(EnhancementTag::Build(*OleDate::FromParts(2026, 12, 15), 7, 4321), s));
    EXPECT_EQ(s.RunCount, 7);
    EXPECT_EQ(s.PrevScore, 4321);
    EXPECT_EQ(s.PrevTagDate.Month(), 12);
}

} // namespace
