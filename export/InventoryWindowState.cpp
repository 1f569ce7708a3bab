#include "export/InventoryWindowState.h"

#include "platform/grid/Grid.h"

namespace InventoryWindowState {

namespace {

constexpr int IconsList = 1;
constexpr int IconGap = 7;

bool IsPathOrSizeRow(const QString& row)
{
    return row == u"DBPathRow" || row == u"DBFileSizeRow" || row == u"DBBackupPathRow";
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
    look.Font.setPointSize(12);
    look.Font.setBold(true);
    look.CellIconGap = IconGap;
    look.MultiSelect = false;
    status.SetLook(look);
    GridCellStyle style = status.ColDefaultCell(1).value_or(GridCellStyle());
    style.IconList = IconsList;
    status.SetColDefaultCell(1, style);
    for (const char* row : StatusRows)
        status.AddRow(QString::fromLatin1(row));
    ResetStatusGrid(status);
    status.EndUpdate();
}

void ResetStatusGrid(Grid& status)
{
    for (const char* row : StatusRows) {
        const QString key = QString::fromLatin1(row);
        status.SetCellValue(key, 1, Value(QString()));
        status.SetCellIcon(key, 1, QStringLiteral("Blank16"));
        // The path and size rows read smaller and plain, so a long path fits.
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
