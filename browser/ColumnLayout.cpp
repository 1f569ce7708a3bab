#include "browser/ColumnLayout.h"

#include "browser/NetBrowserColumns.h"
#include "core/Conversions.h"
#include "core/TextHelpers.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <array>
#include <cmath>

namespace ColumnLayout {

namespace {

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

std::span<const QString> TooltipColumns()
{
    namespace Key = NetBrowserColumns::Key;
    static const std::array<QString, 7> columns{Key::DeviceName,     Key::ScanStatus, Key::ScanEase,  Key::IP,
                                                Key::DeviceTypeHint, Key::MacDate,    Key::OSCombined};
    return columns;
}

QString GetColPosFromList(const Grid& grid, QString& layout)
{
    int count = 0;
    for (int position = 1; position <= grid.ColCount(); ++position) {
        const int col = grid.ColFromPos(position);
        if (col == 0 || !grid.ColVisible(col))
            continue;
        ++count;
        layout += grid.ColKey(col) + QLatin1Char('|') + QString::number(count) + QLatin1Char('*');
    }
    return layout;
}

void SetColPosFromList(Grid& grid, const QString& layout)
{
    const QStringList pieces = layout.split(QLatin1Char('*'));
    grid.BeginUpdate();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (i == pieces.size() - 1 && piece.isEmpty())
            break; // the text after the final "*"
        const QString key = TextHelpers::PieceOf(piece, 1, QLatin1Char('|'));
        const int col = key.isEmpty() ? 0 : grid.ColIndex(key);
        // A key this program does not know (a column of another version, or a damaged line): the
        // entries before it stay applied, the default columns come back and the rest is ignored.
        if (col == 0) {
            NetBrowserColumns::SetDefaultCols(grid, true);
            break;
        }
        // The grid refuses a position outside 1..ColCount.
        grid.SetColPos(col, PositionOf(TextHelpers::PieceOf(piece, 2, QLatin1Char('|'))));
    }
    GridRoutines::BalanceGridRedraw(true, grid, true);
}

void SetHeaderTextColors(Grid& grid, bool gridInfoTipsOn)
{
    const QColor color = gridInfoTipsOn ? TooltipHeaderColor() : QColor();
    for (const QString& key : TooltipColumns())
        grid.SetColHeaderForeColor(key, color);
    grid.EndUpdate();
}

} // namespace ColumnLayout
