/*
 * Builds the engine's working tables on the Grid control, with their column lists, looks and queue
 * header rows, and adds small readers over them. Each Init function does its setup between
 * BeginUpdate and EndUpdate. The two task tables share InitQueueTable, which adds the columns
 * before setting the look because the tree column is found by its key's index. The readers turn
 * cell text into numbers, queues into header keys and running rows into target lists, and wrap
 * discovery records as shared cell values and unwrap them again.
 */
#include "engine/EngineTables.h"

#include "browser/GridStyle.h"
#include "core/Conversions.h"
#include "platform/grid/Grid.h"

#include <span>

namespace EngineTables {

namespace {

// One column to add: its key (held by reference to a long-lived key string), caption, width, sort
// type, and whether it starts hidden.
struct TableColumn {
    const QString& Key;
    const char* Caption;
    int Width;
    GridSortType Sort = GridSortType::Value;
    bool Hidden = false;
};

// The dead-count column's key, kept in this file, unlike the shared keys declared in the header.
const QString SGQIPDeadCount = QStringLiteral("SGQIPDeadCount");

// The last eight columns are written by nothing; the last three are never shown.
const QString SGQIPStart = QStringLiteral("SGQIPStart");
const QString SGQIPEnd = QStringLiteral("SGQIPEnd");
const QString SGQIPCntr = QStringLiteral("SGQIPCntr");
const QString SGQIPExists = QStringLiteral("SGQIPExists");
const QString SGQIPStartNum = QStringLiteral("SGQIPStartNum");
const QString SGQIPEndNum = QStringLiteral("SGQIPEndNum");
const QString SGQIPCntrNum = QStringLiteral("SGQIPCntrNum");

// Columns are added in this order, so their positions follow it. SGQScanGroup sorts as text; the
// others sort by value unless a sort type is given.
const TableColumn ScanGroupColumns[] = {
    {SGQScanGroup, "SGQScanGroup", 100, GridSortType::Text},
    {SGQPingQueued, "PingQueued", 50},
    {SGQPingSweeping, "PingSweeping", 50},
    {SGQPingsDone, "PingsDone", 50},
    {SGARPCacheCnt, "ARPCnt", 50},
    {SGARPCacheInvCnt, "ARPInvCnt", 50},
    {SGQIPTotal, "IPTotal", 70},
    {SGQScansTimeout, "Timeouts", 50},
    {SGQScansQueued, "ScansQueued", 50},
    {SGQLiveQueued, "LiveQueued", 50},
    {SGQPresQueued, "PresQueued", 50},
    {SGQScansStarted, "ScansStarted", 50},
    {SGQLiveDone, "LiveDone", 50},
    {SGQPresDone, "PresDone", 50},
    {SGQScansDone, "ScansDone", 50},
    {SGQScansFailed, "ScansFailed", 50},
    {SGQPingStartTime, "PingStartTime", 150},
    {SGQPingEndTime, "PingEndTime", 150},
    {SGQScansTimeDone, "ScansTimeDone", 150},
    {SGQScansDur, "ScansDur", 150},
    {SGQIPDeadCount, "Dead Count", 70},
    {SGQIPStart, "SGQIPStart", 70},
    {SGQIPEnd, "SGQIPEnd", 70},
    {SGQIPCntr, "SGQIPCntr", 70},
    {SGQIPExists, "SGQIPExists", 70},
    {SGQIPStartNum, "SGQIPStartNum", 70, GridSortType::Value, true},
    {SGQIPEndNum, "SGQIPEndNum", 70, GridSortType::Value, true},
    {SGQIPCntrNum, "SGQIPCntrNum", 70, GridSortType::Value, true},
};

// Waiting-task columns sort as text without regard to case, except TQRun, which sorts by value.
const TableColumn TaskColumns[] = {
    {TQTarget, "TQTarget", 80, GridSortType::TextNoCase},  {TQCRC, "TQCRC", 50, GridSortType::TextNoCase},
    {TQSub, "TQSub", 120, GridSortType::TextNoCase},       {TQCase, "TQCase", 120, GridSortType::TextNoCase},
    {TQNBKey, "TQNBKey", 120, GridSortType::TextNoCase},   {TQMastKey, "TQMastKey", 120, GridSortType::TextNoCase},
    {TQArgs, "TQArgs", 120, GridSortType::TextNoCase},  {TQRun, "TQRun", 40},
};

const TableColumn RunningColumns[] = {
    {TWSub, "TWSub", 100, GridSortType::Text},        {TWID, "TWID", 80},
    {TWTarget, "TWTarget", 80, GridSortType::Text},   {TWDur, "TWDur", 40},
    {TWIOPend, "IOPend", 40},                         {TWStatus, "TWStatus", 80, GridSortType::Text},
    {TWStart, "TWStart", 40},                         {TWCRC, "TWCRC", 50, GridSortType::Text},
    {TWCase, "TWCase", 120, GridSortType::Text},      {TWNBKey, "TWNBKey", 120, GridSortType::Text},
    {TWMastKey, "TWMastKey", 120, GridSortType::Text}, {TWArgs, "TWArgs", 100, GridSortType::Text},
    {TWErr, "TWErr", 40, GridSortType::Text},         {TWRun, "TWRun", 40},
};

void AddColumns(Grid& grid, std::span<const TableColumn> columns)
{
    for (const TableColumn& c : columns) {
        // The caption is built as Latin-1 text from the table's byte string.
        grid.AddCol(c.Key, QString::fromLatin1(c.Caption), c.Width, c.Sort);
        if (c.Hidden)
            grid.SetColVisible(c.Key, false);
    }
}

// The look the three tables share in the engine's debug view.
GridLook EngineLook(const QFont& font)
{
    // Starts from the shared base look and overrides only the points where the debug tables
    // differ.
    GridLook look = GridStyle::BaseLook();
    look.Font = font;
    look.HeaderFont = font;
    look.VerticalGridLines = true;
    look.MultiSelect = true;
    look.HighlightBackColor = QColor(48, 95, 205);
    look.SelectionAlphaBlend = 50;
    look.CellIconGap = 3;
    look.CopyEnabled = false;
    return look;
}

QFont SmallFont()
{
    // Where "Small Fonts" is not installed, font matching picks the system's default face.
    QFont font(QStringLiteral("Small Fonts"));
    // The size 6.75 is fractional, which is why setPointSizeF is used instead of setPointSize.
    font.setPointSizeF(6.75);
    return font;
}

// The task tables: columns, the tree in the kind column, the three queue header rows.
void InitQueueTable(Grid& grid, std::span<const TableColumn> columns, const QString& treeCol, const QColor& oddRows)
{
    GridLook look = EngineLook(SmallFont());
    look.RowHeight = 11;
    look.ForeColor = QColor(80, 80, 90);
    look.BackColorOddRows = oddRows;
    AddColumns(grid, columns);
    // The tree column's index exists only after AddColumns has made the columns, so this line must
    // follow that call.
    look.TreeCol = grid.ColIndex(treeCol);
    grid.SetLook(look);
    // One header row per queue, in the order of Queues; tasks are later added as its children, and
    // that is what QueueCount counts.
    for (const QString& queue : Queues) {
        const int row = grid.AddRow(queue, 0, true);
        grid.SetRowTreeButton(row, GridTreeButton::Visible);
        grid.SetCellValue(row, treeCol, Value(queue));
    }
    grid.ReserveRows(300);
}

} // namespace

void InitScanGroupQGrid(Grid& scanGroupQGrid)
{
    scanGroupQGrid.BeginUpdate();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    scanGroupQGrid.SetLook(EngineLook(font));
    AddColumns(scanGroupQGrid, ScanGroupColumns);
    // Every new cell of the group column starts with an unchecked box; a column with no default
    // cell style is left as it is.
    if (std::optional<GridCellStyle> cell = scanGroupQGrid.ColDefaultCell(SGQScanGroup)) {
        cell->Check = GridCheck::Unchecked;
        scanGroupQGrid.SetColDefaultCell(SGQScanGroup, *cell);
    }
    scanGroupQGrid.EndUpdate();
}

void InitTQGrid(Grid& tqGrid)
{
    tqGrid.BeginUpdate();
    InitQueueTable(tqGrid, TaskColumns, TQSub, QColor(252, 238, 124));
    // Moves TQSub to column position 1.
    tqGrid.SetColPos(TQSub, 1);
    tqGrid.EndUpdate();
}

void InitTWGrid(Grid& twGrid, bool developerMode)
{
    twGrid.BeginUpdate();
    InitQueueTable(twGrid, RunningColumns, TWSub, QColor(210, 230, 255));
    // The column is only hidden; it still exists and its cells can still be read.
    if (!developerMode)
        twGrid.SetColVisible(TWCRC, false);
    twGrid.EndUpdate();
}

void InitDarkBarStatsGrid(Grid& darkBarStatsGrid)
{
    darkBarStatsGrid.BeginUpdate();
    GridLook look = GridStyle::BaseLook();
    look.Font.setPointSize(7);
    look.Font.setBold(true);
    look.HeaderFont = look.Font;
    look.ForeColor = QColor(154, 174, 202);
    look.BackColor = QColor(38, 48, 62);
    look.BackColorOddRows = QColor();
    look.RowHeight = 11;
    look.TreeCol = 0;
    look.VerticalGridLines = false;
    look.HorizontalGridLines = false;
    look.SelectionAlphaBlend = 50;
    look.CopyEnabled = false;
    darkBarStatsGrid.SetLook(look);
    darkBarStatsGrid.AddCol(DrkBarCol1, QString(), 130, GridSortType::Text);
    darkBarStatsGrid.SetColHeaderAlignment(DrkBarCol1, GridAlignH::Right, true);
    darkBarStatsGrid.AddCol(DrkBarCol2, QString(), 230, GridSortType::Text);
    // Adds DarkBarRows (8) rows, none of them keyed.
    for (int row = 0; row < DarkBarRows; ++row)
        darkBarStatsGrid.AddRow();
    darkBarStatsGrid.EndUpdate();
}

double CellNumber(const Grid& grid, const QString& rowKey, const QString& col)
{
    // A missing cell gives 0 at once; otherwise Conv::Val reads the number at the start of the
    // text.
    const std::optional<QString> text = grid.CellText(rowKey, col);
    if (!text)
        return 0;
    return Conv::Val(*text);
}

int QueueCount(const Grid& table, const QString& queue)
{
    return table.RowChildCount(queue);
}

const QString& QueueName(ScanQueue queue)
{
    // Any value other than HighPri and LiveScans, StealthCheck included, falls through to
    // StealthCheck after the switch.
    switch (queue) {
    case ScanQueue::HighPri:
        return HighPri;
    case ScanQueue::LiveScans:
        return LiveScans;
    case ScanQueue::StealthCheck:
        break;
    }
    return StealthCheck;
}

QStringList RunningTargets(const Grid& twGrid, const QString& group, const QString& queue)
{
    QStringList targets;
    // A queue with no header row in the table gives an empty list.
    const int header = twGrid.RowIndex(queue);
    if (header == 0)
        return targets;
    // The queue's tasks are taken as the rows just below its header: a header at row 5 with 3
    // children covers rows 6 to 8.
    const int last = header + twGrid.RowChildCount(header);
    for (int row = header + 1; row <= last; ++row) {
        // Rows of another group are skipped; a missing cell reads as empty text.
        if (twGrid.CellValue(row, TWCase).value_or(Value()).ToText() != group)
            continue;
        targets.append(twGrid.CellValue(row, TWTarget).value_or(Value()).ToText());
    }
    return targets;
}

Value RecordCell(const DiscoveryRecord& record)
{
    // Each call makes a new shared copy of the record, wrapped as an object value.
    return Value(ObjectRef::Of(std::make_shared<DiscoveryRecord>(record)));
}

std::optional<DiscoveryRecord> RecordIn(const Value& cell)
{
    // A value that holds no object, such as an Empty cell, gives nullopt.
    const ObjectRef* object = cell.Object();
    if (!object)
        return std::nullopt;
    // As gives null for an object of another type; otherwise the record is copied out, so the
    // caller gets its own copy.
    const std::shared_ptr<DiscoveryRecord> record = object->As<DiscoveryRecord>();
    return record ? std::optional<DiscoveryRecord>(*record) : std::nullopt;
}

} // namespace EngineTables
