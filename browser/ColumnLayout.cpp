#include "browser/ColumnLayout.h"

#include "browser/NetBrowserColumns.h"
#include "core/Conversions.h"
#include "core/TextHelpers.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <array>
#include <cmath>
#include <vector>

namespace ColumnLayout {

namespace {

constexpr std::array<const char*, 7> Tooltips{"MachineNameNB", "NBScanStat", "NBScanEase", "NBIP",
                                               "NBDevDispType", "NBMacDate", "NBOSNew"};

struct Entry {
    int Col = 0;      // column index
    int Position = 0; // 0 when the entry's number is unusable
};

// The display position an entry asks for: the number its second field starts with, rounded half
// to even; 0 (refused by the grid) when there is none or it does not fit an int.
int PositionOf(const QString& field)
{
    const double number = Conv::RoundHalfEven(Conv::Val(field));
    if (!std::isfinite(number))
        return 0;
    return Conv::ToInt32(number).value_or(0);
}

} // namespace

std::span<const char* const> TooltipColumns() { return Tooltips; }

QString GetColPosFromList(const Grid& grid, QString& sList)
{
    int count = 0;
    for (int position = 1; position <= grid.ColCount(); ++position) {
        const int col = grid.ColFromPos(position);
        if (col == 0 || !grid.ColVisible(col))
            continue;
        ++count;
        sList += grid.ColKey(col) + QLatin1Char('|') + QString::number(count) + QLatin1Char('*');
    }
    return sList;
}

void SetColPosFromList(Grid& grid, const QString& sList)
{
    // Read every entry before moving anything: a damaged line falls back to the defaults as a
    // whole instead of leaving some columns moved by it.
    const QStringList pieces = sList.split(QLatin1Char('*'));
    std::vector<Entry> entries;
    bool unknownKey = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (i == pieces.size() - 1 && piece.isEmpty())
            break; // the text after the final "*"
        const QString key = TextHelpers::PieceOf(piece, 1, QLatin1Char('|'));
        const int col = key.isEmpty() ? 0 : grid.ColIndex(key);
        if (col == 0) {
            unknownKey = true;
            break;
        }
        entries.push_back({col, PositionOf(TextHelpers::PieceOf(piece, 2, QLatin1Char('|')))});
    }

    grid.BeginUpdate();
    if (unknownKey) {
        NetBrowserColumns::SetDefaultCols(grid, true);
    } else {
        for (const Entry& entry : entries)
            grid.SetColPos(entry.Col, entry.Position); // refused outside 1..ColCount
    }
    GridRoutines::BalanceGridRedraw(true, grid, true);
}

void SetHeaderTextColors(Grid& grid, bool gridInfoTipsOn)
{
    const QColor color = gridInfoTipsOn ? TooltipHeaderColor() : QColor();
    for (const char* key : Tooltips)
        grid.SetColHeaderForeColor(key, color);
    grid.EndUpdate();
}

} // namespace ColumnLayout
