/*
 * Fills a grid with the preview rows. The columns come from the `Columns` table, a hidden
 * export-flag column, and a hidden "_orig" column beside each of the four editable fields. Each
 * grid row's tag holds its index in the `rows` list, which is how `FilterEnhancedRows` and
 * `RowsInOrder` map sorted grid rows back to `PreviewRow`s. Those functions must be given the same
 * list that was passed to `Fill`. `Fill` adds every row hidden, so `FilterEnhancedRows` has to run
 * before any row shows. `ShowOriginals` swaps each field column with its database-value column.
 */
#include "export/InventoryPreview.h"

#include "browser/StatusIcons.h"
#include "platform/grid/Grid.h"

#include <QColor>
#include <array>

namespace InventoryPreview {

namespace {

// `Key` is the field's shown column and `OrigKey` the column holding its database value. `Back`
// and `Fore` colour a changed field, and `OrigBack` and `OrigFore` colour its original value.
struct FieldLook {
    const char* Key;
    const char* OrigKey;
    const char* OrigCaption;
    QColor Back, Fore, OrigBack, OrigFore;
};

// Each field's colours, changed cell and database value; indexed by InventoryField.
const std::array<FieldLook, InventoryFieldCount> Fields{{
    {"name", "name_orig", "Name", QColor(173, 89, 59), QColor(247, 240, 235), QColor(147, 76, 50), QColor(210, 204, 200)},
    {"device_type", "device_type_orig", "Device Type", QColor(122, 153, 53), QColor(248, 250, 243), QColor(104, 130, 45),
     QColor(211, 213, 207)},
    {"operating_system", "operating_system_orig", "Operating System", QColor(105, 110, 170), QColor(249, 249, 251),
     QColor(89, 94, 145), QColor(212, 212, 214)},
    {"manufacturer", "manufacturer_orig", "Manufacturer", QColor(99, 74, 93), QColor(245, 244, 245), QColor(84, 63, 79),
     QColor(212, 208, 212)},
}};

// The database's columns as the preview shows them; the hidden ones are read but not shown.
struct Column {
    const char* Key;
    bool Shown;
    // The member pointer lets `AddRow` copy any column's value from the device with a single loop.
    QString InventoryDevice::*Member;
};
// The columns are created in this order, and `AddColumns` then moves the four fields and their
// originals to the front.
const std::array<Column, 10> Columns{{
    {"name", true, &InventoryDevice::Name},
    {"ip_address", true, &InventoryDevice::IpAddress},
    {"mac_address", true, &InventoryDevice::MacAddress},
    {"type", false, &InventoryDevice::Type},
    {"device_type", true, &InventoryDevice::DeviceType},
    {"operating_system", true, &InventoryDevice::OperatingSystem},
    {"manufacturer", true, &InventoryDevice::Manufacturer},
    {"serial_number", false, &InventoryDevice::SerialNumber},
    {"description", true, &InventoryDevice::Description},
    {"id", false, &InventoryDevice::Id},
}};

const QColor EnhancedText(50, 50, 50);
// An enhanced device's row stands out: taller, in larger dark text.
constexpr int EnhancedRowHeight = 22;
constexpr qreal EnhancedPoints = 11;
// This indent is applied to the default cell of every column.
constexpr int CellIndent = 4;

QString Key(const char* key)
{
    // Latin-1 is enough because every key here is a plain ASCII literal.
    return QString::fromLatin1(key);
}

void AddColumns(Grid& preview)
{
    // Each column starts 64 wide, sorts as text ignoring case, and is hidden when `Shown` is
    // false.
    for (const Column& c : Columns)
        preview.AddCol(Key(c.Key), Key(c.Key), 64, GridSortType::TextNoCase, c.Shown);
    // This hidden column holds each row's `Export` flag and sorts by value.
    preview.AddCol(QStringLiteral("DidItCol"), QStringLiteral("DidItSWCol"), 64, GridSortType::Value, false);
    for (const FieldLook& f : Fields)
        preview.AddCol(Key(f.OrigKey), Key(f.OrigCaption), 64, GridSortType::TextNoCase, false);
    // The custom sort is carried out by the handler that `Fill` installs.
    preview.SetColSortType(QStringLiteral("ip_address"), GridSortType::Custom);
    // Each field's database value stands right after it, so holding the button shows it in place.
    int position = 1;
    // The eight columns take positions 1 through 8 in turn, so name, name_orig, device_type and
    // the rest lead the grid in pairs.
    for (const char* key : {"name", "name_orig", "device_type", "device_type_orig", "operating_system",
                            "operating_system_orig", "manufacturer", "manufacturer_orig"})
        preview.SetColPos(Key(key), position++);
    for (int col = 1; col <= preview.ColCount(); ++col) {
        preview.SetColUserResizable(col, false);
        // The column's existing default style is kept, and only its left indent changes.
        GridCellStyle style = preview.ColDefaultCell(col).value_or(GridCellStyle());
        style.IndentLeft = CellIndent;
        preview.SetColDefaultCell(col, style);
    }
}

void AddRow(Grid& preview, const PreviewRow& row, int index)
{
    // A key another row holds (ignoring case) or none at all: the row goes in without one.
    int at = row.Device.Key.isEmpty() ? 0 : preview.AddRow(row.Device.Key);
    // A return of 0 means the key was refused, so the row is added without a key instead of being
    // lost.
    if (at == 0)
        at = preview.AddRow();
    // The tag is the row's index in `rows`, which is how later functions find the `PreviewRow`
    // again after sorting.
    preview.SetRowTag(at, Value(static_cast<std::int32_t>(index)));
    // Every row starts hidden, and only `FilterEnhancedRows` makes rows visible.
    preview.SetRowVisible(at, false);
    for (const Column& c : Columns)
        preview.SetCellValue(at, Key(c.Key), Value(row.Device.*(c.Member)));
    preview.SetCellValue(at, QStringLiteral("DidItCol"), Value(row.Export));
    const bool touched = row.Enhanced || row.TagPlaced;
    if (touched)
        preview.SetRowHeight(at, EnhancedRowHeight);
    // `touched` is in the loop condition, so rows that were neither enhanced nor tagged skip every
    // column.
    for (int col = 1; touched && col <= preview.ColCount(); ++col) {
        preview.SetCellForeColor(at, col, EnhancedText);
        preview.SetCellFontSize(at, col, EnhancedPoints);
    }
    for (size_t i = 0; i < Fields.size(); ++i) {
        const FieldLook& f = Fields[i];
        // The original value is stored for every field, but only changed fields get the bold
        // colours on both of their cells.
        preview.SetCellValue(at, Key(f.OrigKey), Value(row.Original[i]));
        if (!row.Changed[i])
            continue;
        preview.SetCellBackColor(at, Key(f.Key), f.Back);
        preview.SetCellForeColor(at, Key(f.Key), f.Fore);
        preview.SetCellFontFlags(at, Key(f.Key), GridFontBold);
        preview.SetCellBackColor(at, Key(f.OrigKey), f.OrigBack);
        preview.SetCellForeColor(at, Key(f.OrigKey), f.OrigFore);
        preview.SetCellFontFlags(at, Key(f.OrigKey), GridFontBold);
    }
    if (row.TagPlaced)
        preview.SetCellFontFlags(at, QStringLiteral("description"), GridFontBold);
}

} // namespace

int CompareAddresses(const QString& a, const QString& b)
{
    // Both texts are wrapped as `Value`s so they use the same address ordering as `StatusIcons`.
    return StatusIcons::CompareAddresses(Value(a), Value(b));
}

void Fill(Grid& preview, const QList<PreviewRow>& rows)
{
    preview.BeginUpdate();
    // The columns are added only to an empty grid. A refill keeps the existing columns, with their
    // positions and widths.
    preview.Clear();
    if (preview.ColCount() == 0)
        AddColumns(preview);
    // This is switched on before any row is added, so the taller enhanced rows can differ in
    // height from the rest.
    if (!preview.Look().RowHeightsVary) {
        GridLook look = preview.Look();
        look.RowHeightsVary = true;
        preview.SetLook(look);
    }
    // Only `ip_address` has the custom sort type, so this handler compares addresses through their
    // text.
    preview.SetCustomSortHandler([](int, const QString&, const QString&, const Value& a, const Value& b) {
        return CompareAddresses(a.ToText(), b.ToText());
    });
    // The loop index `i` becomes the row's tag.
    for (int i = 0; i < rows.size(); ++i)
        AddRow(preview, rows[i], i);
    preview.EndUpdate();
}

void FilterEnhancedRows(Grid& preview, const QList<PreviewRow>& rows, bool onlyEnhanced)
{
    preview.BeginUpdate();
    for (int at = 1; at <= preview.RowCount(); ++at) {
        // A missing tag or one that is not a 32-bit integer becomes -1, and that row counts as not
        // exported.
        const int index = preview.RowTag(at).value_or(Value()).TryInt32().value_or(-1);
        const bool exported = index >= 0 && index < rows.size() && rows[index].Export;
        // With `onlyEnhanced` false every row is shown. With it true, only rows marked for export
        // are shown.
        preview.SetRowVisible(at, exported || !onlyEnhanced);
    }
    preview.EndUpdate();
}

void ShowOriginals(Grid& preview, bool originals)
{
    preview.BeginUpdate();
    // Any selection is cleared before the originals are shown.
    if (originals)
        preview.ClearSelection();
    for (const FieldLook& f : Fields) {
        // The original column takes the field column's current width, so the swap does not move
        // the columns after it.
        if (originals)
            preview.SetColWidth(Key(f.OrigKey), preview.ColWidth(Key(f.Key)));
        preview.SetColVisible(Key(f.Key), !originals);
        preview.SetColVisible(Key(f.OrigKey), originals);
    }
    preview.EndUpdate();
}

QList<PreviewRow> RowsInOrder(const Grid& preview, const QList<PreviewRow>& rows)
{
    QList<PreviewRow> ordered;
    ordered.reserve(rows.size());
    // The list follows the grid's current sorted order. Rows whose tag is missing or out of range
    // are left out.
    for (int at = 1; at <= preview.RowCount(); ++at) {
        const int index = preview.RowTag(at).value_or(Value()).TryInt32().value_or(-1);
        if (index >= 0 && index < rows.size())
            ordered.append(rows[index]);
    }
    return ordered;
}

} // namespace InventoryPreview
