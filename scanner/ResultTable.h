#pragma once
// The tables the scanner's own sweep reports: a two-dimensional array indexed [field][row] whose
// rows 0..n-1 are data rows, one per address, and whose row n is a summary row. As a Value it is
// an array of FieldCount fields, each an array of the n + 1 rows. The fields are named in
// ProbeProtocol (SweepField, SweepSummary, NameListField).

#include "core/Value.h"
#include "scanner/ProbeProtocol.h"

#include <array>
#include <vector>

namespace ResultTable {

inline constexpr int FieldCount = ProbeProtocol::SweepField::Count;
using Row = std::array<Value, FieldCount>;

Value Make(const std::vector<Row>& rows, const Row& summary);

// The number of data rows n (the summary row's number), or -1 when the value is no such table.
int DataRows(const Value& table);
// A cell; Empty when the field or row is not there.
Value Cell(const Value& table, int field, int row);

} // namespace ResultTable
