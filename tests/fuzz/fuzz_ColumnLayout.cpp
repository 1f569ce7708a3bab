// The column layout string comes back from the settings file, so it is outside input. Whatever it
// holds, applying it leaves the browser with all its columns at distinct positions, no redraw
// suspension open, and a layout that reads back as what it now shows.

#include "FuzzInput.h"

#include "browser/ColumnLayout.h"
#include "browser/NetBrowserColumns.h"
#include "platform/grid/Grid.h"

#include <set>

namespace {

void Check(const QString& layout)
{
    Grid grid;
    NetBrowserColumns::InitNetBrowserGrid(grid, false);
    ColumnLayout::SetColPosFromList(grid, layout);

    FuzzInput::Require(grid.ColCount() == NetBrowserColumns::ColumnCount, "every column stays");
    FuzzInput::Require(grid.BeginUpdateCount() == 0, "no redraw suspension is left open");
    std::set<int> positions;
    for (int col = 1; col <= grid.ColCount(); ++col)
        positions.insert(grid.ColPos(col));
    FuzzInput::Require(positions.size() == static_cast<std::size_t>(grid.ColCount()) && *positions.begin() == 1
                           && *positions.rbegin() == grid.ColCount(),
                       "the positions are a permutation");

    // What the grid shows now, written and applied again, shows the same columns in the same order
    // (hidden columns may move behind them: the layout does not list them).
    QString written;
    ColumnLayout::GetColPosFromList(grid, written);
    ColumnLayout::SetColPosFromList(grid, written);
    QString again;
    ColumnLayout::GetColPosFromList(grid, again);
    FuzzInput::Require(again == written, "a written layout round-trips");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsUtf8(data, size));
    return 0;
}
