#pragma once
// The storage behind a grid's rows, private to the grid layer. Cells are kept per row in a vector,
// in the order they were first written, that holds only the cells written so far, so a device row
// with 30 of 87 columns filled pays for 30 small cells. Rarely used cell settings (own text,
// colours, font, check) live in a separately allocated block that most cells never get.
//
// Row indexes are not stored: each parent keeps, lazily, the positions of its children and the
// running count of rows nested before each child, so an index is a walk up the few tree levels and
// a row at an index is a binary search per level. Each child keeps a copy of its own count, so the
// index of a row found by key is read from the rows on the way up, not from the parents' arrays.
// Adding a row as the last child of a parent invalidates only the counts after that parent.

#include "core/Value.h"
#include "platform/grid/GridTypes.h"

#include <QRgb>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <vector>

// Which settings a cell holds itself; the others come from the column's default cell.
enum GridCellOwn : std::uint16_t {
    GridOwnIconList = 1,
    GridOwnIcon = 2,
    GridOwnExtraIconList = 4,
    GridOwnExtraIcon = 8,
    GridOwnForeColor = 16,
    GridOwnBackColor = 32,
    GridOwnFont = 64,
    GridOwnCheck = 128,
    GridOwnAlign = 256,
    GridOwnText = 512,
    GridOwnFontSize = 1024,
    GridOwnElide = 2048,
};

struct GridCellExtras {
    QString Text;
    QRgb ForeColor = 0;
    QRgb BackColor = 0;
    std::uint8_t FontFlags = 0;
    float FontPoints = 0;
    GridCheck Check = GridCheck::None;
    GridAlignH AlignH = GridAlignH::Left;
    GridElide Elide = GridElide::Right;
};

struct GridCell {
    std::uint16_t Col = 0; // 0-based column
    std::uint16_t Own = 0; // GridCellOwn flags
    std::uint8_t IconList = 0;
    std::uint8_t ExtraIconList = 0;
    std::int32_t Icon = 0;
    std::int32_t ExtraIcon = 0;
    Value Data;
    std::unique_ptr<GridCellExtras> Extras;

    GridCellExtras& MutableExtras()
    {
        if (!Extras)
            Extras = std::make_unique<GridCellExtras>();
        return *Extras;
    }
};

struct GridRowData;

struct GridChildList {
    // Double-ended: a queue's head leaves from the front of thousands of siblings, in constant time.
    std::deque<std::unique_ptr<GridRowData>> Rows;
    // Before[i]: rows nested in Rows[0 .. i-1], subtrees included. Right, and copied to
    // Rows[i]->Before, for i < SumsValidTo; a change that puts another row at position i lowers
    // SumsValidTo to i at most.
    std::deque<int> Before;
    int SumsValidTo = 0;
    // Rows[i]->Pos is right for i < PosValidTo.
    int PosValidTo = 0;
    // Positions and counts are stored plus these bases, so taking the first child (a queue's
    // head) keeps every other child's position and count valid: the bases move instead.
    int PosBase = 0;
    int SumsBase = 0;

    int PosOf(const GridRowData* row) const;
};

struct GridRowData {
    explicit GridRowData(std::pmr::memory_resource* cellMemory) : Cells(cellMemory) {}

    QString Key;
    GridRowData* Parent = nullptr;
    std::unique_ptr<GridChildList> Kids;
    int Pos = 0;  // position among siblings (see GridChildList::PosValidTo)
    int Size = 1; // rows in this subtree, this row included
    GridTreeButton TreeButton = GridTreeButton::Auto;
    bool Expanded = true;
    bool Hidden = false;
    bool Selected = false;
    int Before = 0; // see GridChildList::Before
    Value Tag;
    std::pmr::vector<GridCell> Cells; // from the grid's cell pool

    int ChildCount() const { return Kids ? static_cast<int>(Kids->Rows.size()) : 0; }

    // A row holds a few dozen cells at most, kept in the order they were first written: a linear
    // scan over the column numbers is as quick as a binary search at that size, and adding a cell
    // never moves the others.
    GridCell* FindCell(int col)
    {
        for (GridCell& cell : Cells)
            if (cell.Col == col)
                return &cell;
        return nullptr;
    }
    const GridCell* FindCell(int col) const { return const_cast<GridRowData*>(this)->FindCell(col); }

    // The cell of a column, created when missing. A row's first cell reserves room for as many
    // cells as rows typically get, so a row is not grown one reallocation after another.
    GridCell& CellFor(int col, int& typicalCells)
    {
        if (GridCell* cell = FindCell(col))
            return *cell;
        if (Cells.empty())
            Cells.reserve(static_cast<size_t>(typicalCells));
        GridCell& added = Cells.emplace_back();
        added.Col = static_cast<std::uint16_t>(col);
        typicalCells = std::max(typicalCells, static_cast<int>(Cells.size()));
        return added;
    }
};

inline int GridChildList::PosOf(const GridRowData* row) const
{
    return row->Pos - PosBase;
}
