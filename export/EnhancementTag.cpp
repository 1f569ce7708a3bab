/*
 * Reads and writes the enhancement tag as three fields split by "|". Parse checks the head exactly
 * and the path ignoring case, then reads the third field by fixed positions; Build writes the same
 * layout with zero-padded numbers.
 */
#include "export/EnhancementTag.h"

#include "core/Conversions.h"
#include "core/DateHelpers.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace EnhancementTag {

namespace {

constexpr QChar Separator = QLatin1Char('|');

// Not finite or not above zero gives 0, at or above the limit gives the limit, else rounds half to
// even: 2.5 gives 2, 150 with limit 99 gives 99.
std::int32_t Clamped(double value, std::int32_t limit)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value >= limit ? limit : static_cast<std::int32_t>(Conv::RoundHalfEven(value));
}

} // namespace

QString TagPath()
{
    return QStringLiteral("quarvelin.example/inventory");
}

bool StartsWithHead(const QString& description)
{
    return description.startsWith(QStringView(TagHead), Qt::CaseSensitive);
}

bool Parse(const QString& text, EnhancementState& state)
{
    if (text.isEmpty())
        return false;
    if (TextHelpers::PieceOf(text, 1, Separator) != QStringView(TagHead)
        || TextHelpers::PieceOf(text, 2, Separator).toLower() != TagPath().toLower()) {
        state.PrevEnhanced = false;
        return false;
    }
    state.PrevEnhanced = true;
    state.EnhTagText.clear();
    state.OldTagText = text;

    const QString facts = TextHelpers::PieceOf(text, 3, Separator);
    // Characters 0 to 5 hold the date, 6 and 7 the runs, 8 to 13 the score.
    state.PrevTagDate = DateHelpers::DateFromYYMMDD(facts.left(6));
    const auto runs = Conv::ParseNumber(QStringView(facts).mid(6, 2));
    // Runs that do not parse become 0, which makes Parse return false.
    state.RunCount = runs ? Clamped(*runs, MaxRunCount) : 0;
    state.PrevScore = Clamped(Conv::Val(QStringView(facts).mid(8, 6)), MaxScore);
    state.DevTypeScore = state.PrevScore;
    return !state.PrevTagDate.IsZero() && state.RunCount > 0;
}

QString Build(OleDate today, std::int64_t runCount, std::int64_t score)
{
    // A run count of 150 becomes 99 and a score of -5 becomes 0; padding then writes 7 runs as
    // "07" and score 42 as "000042".
    const std::int64_t runs = std::clamp<std::int64_t>(runCount, 0, MaxRunCount);
    const std::int64_t points = std::clamp<std::int64_t>(score, 0, MaxScore);
    return QString::fromUtf16(TagHead) + Separator + TagPath() + Separator + DateHelpers::DateToYYMMDD(today)
        + QStringLiteral("%1").arg(runs, 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(points, 6, 10, QLatin1Char('0'));
}

} // namespace EnhancementTag
