#include "browser/NetBrowserRows.h"

#include "browser/GroupCaptions.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

namespace NetBrowserRows {
namespace {

const QString NameCol = QStringLiteral("MachineNameNB");

// A slot of the discovery record by its number, Empty when the record has no such slot.
Value Slot(const Value& record, int slot)
{
    const ValueArray* a = record.Array();
    if (!a || !a->Dimensioned)
        return Value();
    const int i = slot - a->LowerBound;
    if (i < 0 || i >= static_cast<int>(a->Items.size()))
        return Value();
    return a->Items[static_cast<std::size_t>(i)];
}

void SetIconByKey(Grid& grid, const QString& row, const QString& col, const QString& key, bool extra)
{
    if (extra) {
        grid.SetCellExtraIconList(row, col, NetBrowserColumns::IconList16);
        grid.SetCellExtraIcon(row, col, key);
    } else {
        grid.SetCellIconList(row, col, NetBrowserColumns::IconList16);
        grid.SetCellIcon(row, col, key);
    }
}

} // namespace

int AddIP(Grid& grid, const QString& sKey, const QString& sParentKey, const QString& sTarget, bool bQueueProbe,
          const QString& sQueue, const std::optional<Value>& vRecord, const AddTaskFn& addTask)
{
    if (grid.RowIndex(sParentKey) == 0 && grid.AddRow(sParentKey, 0, true) > 0)
        grid.SetCellValue(sParentKey, NameCol, Value(sParentKey + u'x'));

    if (grid.RowIndex(sKey) == 0 && grid.AddRow(sKey, sParentKey) > 0) {
        SetIconByKey(grid, sKey, NameCol, QStringLiteral("Unknown16"), false);
        SetIconByKey(grid, sKey, NameCol, QStringLiteral("Unknown16"), true);
    }

    if (grid.CellText(sKey, NameCol).value_or(QString()).isEmpty())
        grid.SetCellValue(sKey, NameCol, Value(sTarget));
    grid.SetCellValue(sKey, QStringLiteral("NBStat"), Value(QStringLiteral("*")));
    grid.SetCellValue(sKey, QStringLiteral("NBIP"), Value(sTarget));

    if (vRecord) {
        grid.SetCellValue(sKey, QStringLiteral("NBPingMS"), Slot(*vRecord, 3));
        grid.SetCellValue(sKey, QStringLiteral("NBPingAttempts"), Slot(*vRecord, 10));
        grid.SetCellValue(sKey, QStringLiteral("NBPingTTL"), Slot(*vRecord, 4));
        grid.SetCellValue(sKey, QStringLiteral("NBPingDateTime"), Slot(*vRecord, 6));
        grid.SetCellValue(sKey, QStringLiteral("NBMac"), Slot(*vRecord, 5));
        const Value vendor = Slot(*vRecord, 8);
        grid.SetCellValue(sKey, QStringLiteral("NBMacVend"), vendor);
        grid.SetCellValue(sKey, QStringLiteral("NBBrand"), vendor);
        SetIconByKey(grid, sKey, QStringLiteral("NBBrand"), QStringLiteral("FadedHorzLine16"), false);
        const QString vendorKey = vendor.ToText();
        if (!vendorKey.isEmpty())
            SetIconByKey(grid, sKey, QStringLiteral("NBBrand"), vendorKey, false); // kept when no such icon
    }

    const int devices = grid.RowChildCount(sParentKey);
    const int unpingable = grid.CellValue(sParentKey, QStringLiteral("NBOn")).value_or(Value()).TryInt32().value_or(0);
    grid.SetCellValue(sParentKey, NameCol, Value(GroupCaptions::GroupCaption(sParentKey, devices, unpingable)));

    const int row = grid.RowIndex(sKey);
    if (bQueueProbe && row > 0) {
        grid.SetCellValue(sKey, QStringLiteral("NBScanStat"), Value(QStringLiteral("Queued to scan")));
        grid.SetCellForeColor(sKey, NameCol, QColor(75, 115, 180));
        if (addTask)
            addTask(ProbeRequest{QStringLiteral("ProbeDev"), sParentKey, sTarget, u'*' + sTarget, QString(), vRecord,
                                 sQueue});
    }
    return row;
}

} // namespace NetBrowserRows
