#pragma once
// The marker an enhancing analysis leaves in one device's description, so that the next analysis
// of the same inventory learns it was enhanced before, when, how many times, and the score reached:
//   "DB Enhanced by Quarvelin|<tag path>|YYMMDDRRSSSSSS"
// (date, two-digit run count, six-digit score). Reading caps the run count at 99 and the score at
// 999999, and writing clamps them to the same bounds, so the third field always has 14 digits.

#include "core/OleDate.h"

#include <QString>
#include <cstdint>

// What the analysis keeps about earlier enhancements.
struct EnhancementState {
    bool PrevEnhanced = false;
    QString OldTagText;  // the whole description that held the earlier tag
    QString EnhTagText;  // the tag of the current analysis
    std::int32_t RunCount = 0;
    std::int32_t PrevScore = 0;
    std::int32_t DevTypeScore = 0;
    OleDate PrevTagDate;
};

namespace EnhancementTag {

inline constexpr char16_t TagHead[] = u"DB Enhanced by Quarvelin";
inline constexpr std::int32_t MaxRunCount = 99;
inline constexpr std::int32_t MaxScore = 999999;

// The maker's address of the inventory feature; compared ignoring case when read.
QString TagPath();

// Whether a description starts with the tag's head (exact case).
bool StartsWithHead(const QString& description);

// Reads an earlier tag into the state. A head or address that does not match clears PrevEnhanced
// and leaves the rest; a matching one stores the text, date, runs and score. True when the tag has
// a date and at least one run.
bool Parse(const QString& text, EnhancementState& state);

// The tag for `today` with the run count and score clamped to their fields.
QString Build(OleDate today, std::int64_t runCount, std::int64_t score);

} // namespace EnhancementTag
