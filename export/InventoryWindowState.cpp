#include "export/InventoryWindowState.h"

#include "platform/grid/Grid.h"

#include <QFontMetrics>
#include <QGuiApplication>

namespace InventoryWindowState {

namespace {

constexpr int IconsList = 1;
constexpr int IconGap = 7;
constexpr int StatusPoints = 12;
// Room above and below a line of text in a status row.
constexpr int RowPadding = 3;

// The path and size rows read smaller and plain, so a long path fits.
struct SmallRow {
    const char* Key;
    qreal Points;
    bool Path; // a long path keeps its start and its file name, losing characters in the middle
};
constexpr std::array<SmallRow, 3> SmallRows{
    {{"DBPathRow", 7, true}, {"DBFileSizeRow", 8, false}, {"DBBackupPathRow", 8, true}}};

bool IsPathOrSizeRow(const QString& row)
{
    for (const SmallRow& small : SmallRows)
        if (row == QLatin1String(small.Key))
            return true;
    return false;
}

// The height of a row holding one line of text in the font at that size.
int LineHeight(QFont font, qreal points, bool bold)
{
    font.setPointSizeF(points);
    font.setBold(bold);
    // Without a GUI there are no font metrics; a line is then taken as twice its size in points.
    const int line = qGuiApp ? QFontMetrics(font).height() : qRound(points * 2);
    return line + 2 * RowPadding;
}

} // namespace

InventoryButtons ButtonsFor(InventoryPhase phase)
{
    struct Entry {
        InventoryPhase Phase;
        InventoryButtons Buttons; // Set DB Path, Analyze, Export CSV, Exit, Copy Scores
    };
    static constexpr Entry Table[] = {
        {InventoryPhase::Opened, {false, false, false, true, false}},
        {InventoryPhase::Ready, {true, true, false, true, false}},
        {InventoryPhase::Running, {false, false, false, false, false}},
        {InventoryPhase::NoDatabase, {true, false, false, true, false}},
        {InventoryPhase::Failed, {true, true, false, true, false}},
        {InventoryPhase::Counting, {false, false, false, false, false}},
        {InventoryPhase::ShownEnhanced, {true, true, true, true, true}},
        {InventoryPhase::ShownUnchanged, {true, true, false, true, false}},
    };
    for (const Entry& e : Table)
        if (e.Phase == phase)
            return e.Buttons;
    return {false, false, false, true, false};
}

void InitStatusGrid(Grid& status, const GridImageList& icons)
{
    status.BeginUpdate();
    status.Clear();
    if (status.ColCount() == 0)
        status.AddCol(QStringLiteral("SWStatCol"), QString(), 280);
    status.SetImageList(IconsList, icons);
    GridLook look = status.Look();
    look.BackColor = QColor(220, 220, 220);
    look.ForeColor = QColor(80, 80, 80);
    look.Font.setPointSize(StatusPoints);
    look.Font.setBold(true);
    look.CellIconGap = IconGap;
    look.MultiSelect = false;
    look.RowHeight = LineHeight(look.Font, StatusPoints, true);
    look.RowHeightsVary = true;
    status.SetLook(look);
    GridCellStyle style = status.ColDefaultCell(1).value_or(GridCellStyle());
    style.IconList = IconsList;
    status.SetColDefaultCell(1, style);
    for (const char* row : StatusRows)
        status.AddRow(QString::fromLatin1(row));
    for (const SmallRow& small : SmallRows) {
        const QString key = QString::fromLatin1(small.Key);
        status.SetCellFontSize(key, 1, small.Points);
        status.SetCellElide(key, 1, small.Path ? GridElide::Middle : GridElide::Right);
        status.SetRowHeight(key, LineHeight(look.Font, small.Points, false));
    }
    ResetStatusGrid(status);
    status.EndUpdate();
}

void ResetStatusGrid(Grid& status)
{
    for (const char* row : StatusRows) {
        const QString key = QString::fromLatin1(row);
        status.SetCellValue(key, 1, Value(QString()));
        status.SetCellIcon(key, 1, QStringLiteral("Blank16"));
        if (IsPathOrSizeRow(key))
            status.SetCellFontFlags(key, 1, 0);
        else
            status.SetCellFontFlags(key, 1, GridFontBold);
    }
}

void SetStatus(Grid& status, const char* row, const QString& text, const QString& icon)
{
    const QString key = QString::fromLatin1(row);
    status.SetCellValue(key, 1, Value(text));
    if (!icon.isEmpty())
        status.SetCellIcon(key, 1, icon);
}

} // namespace InventoryWindowState
