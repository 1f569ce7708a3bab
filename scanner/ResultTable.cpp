/*
 * Builds and reads the scanner's sweep tables as nested arrays. Make lays the rows out column by
 * column, each column holding the data rows and then the summary. DataRows and Cell read that
 * layout back, giving -1 or Empty instead of failing on a value of another shape.
 */
#include "scanner/ResultTable.h"

namespace ResultTable {

Value Make(const std::vector<Row>& rows, const Row& summary)
{
    const int n = static_cast<int>(rows.size());
    ValueArray fields = ValueArray::Sized(0, FieldCount - 1);
    for (int field = 0; field < FieldCount; ++field) {
        // Sized(0, n) gives n + 1 items: with three data rows each column holds indices 0 to 3,
        // and the summary lands at 3.
        ValueArray column = ValueArray::Sized(0, n);
        for (int row = 0; row < n; ++row)
            column.Items[static_cast<std::size_t>(row)] = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)];
        column.Items[static_cast<std::size_t>(n)] = summary[static_cast<std::size_t>(field)];
        fields.Items[static_cast<std::size_t>(field)] = Value(std::move(column));
    }
    return Value(std::move(fields));
}

int DataRows(const Value& table)
{
    const ValueArray* fields = table.Array();
    if (!fields || fields->LowerBound != 0 || fields->Items.empty())
        return -1;
    const ValueArray* first = fields->Items.front().Array();
    if (!first || first->LowerBound != 0 || first->Items.empty())
        return -1;
    // Only the first column is checked; its upper bound is the summary row's index, which equals
    // the data-row count, so a table holding only the summary gives 0.
    return first->UpperBound();
}

Value Cell(const Value& table, int field, int row)
{
    const ValueArray* fields = table.Array();
    if (!fields || field < fields->LowerBound || field > fields->UpperBound())
        return {};
    // Indices are taken relative to each array's lower bound, so Cell also reads arrays that do
    // not start at 0.
    const ValueArray* column = fields->Items[static_cast<std::size_t>(field - fields->LowerBound)].Array();
    if (!column || row < column->LowerBound || row > column->UpperBound())
        return {};
    return column->Items[static_cast<std::size_t>(row - column->LowerBound)];
}

} // namespace ResultTable
