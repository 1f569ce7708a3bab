#include "platform/grid/GridKeyTable.h"

#include "platform/grid/GridRowData.h"

#include <QHashSeed>
#include <algorithm>
#include <bit>
#include <utility>

namespace {

// A grid with a few keyed rows (a task list) starts here instead of growing through 2, 4 and 8 slots.
constexpr size_t SmallestTable = 16;

size_t SlotsFor(qsizetype count)
{
    return std::max(SmallestTable, std::bit_ceil(static_cast<size_t>(count) * 2));
}

} // namespace

GridKeyTable::GridKeyTable() : Seed(QHashSeed::globalSeed()) {}

GridRowData* GridKeyTable::Find(const QString& key, size_t hash) const
{
    if (Count == 0)
        return nullptr;
    for (size_t i = hash & Mask;; i = (i + 1) & Mask) {
        const Slot& slot = Slots[i];
        if (!slot.Row)
            return nullptr;
        if (slot.Hash == hash && GridKeysEqual(slot.Row->Key, key))
            return slot.Row;
    }
}

void GridKeyTable::Insert(GridRowData* row, size_t hash)
{
    if (static_cast<size_t>(Count + 1) * 2 > Slots.size())
        Rebuild(SlotsFor(Count + 1));
    size_t i = hash & Mask;
    while (Slots[i].Row)
        i = (i + 1) & Mask;
    Slots[i] = Slot{hash, row};
    ++Count;
}

void GridKeyTable::Remove(const GridRowData* row)
{
    if (Count == 0)
        return;
    size_t hole = Hash(row->Key) & Mask;
    while (Slots[hole].Row != row) {
        if (!Slots[hole].Row)
            return;
        hole = (hole + 1) & Mask;
    }
    // Close the gap: a later slot of the same run moves into it unless its home lies after the gap
    // (then a lookup for it never passes the gap).
    for (size_t next = (hole + 1) & Mask; Slots[next].Row; next = (next + 1) & Mask) {
        const size_t home = Slots[next].Hash & Mask;
        if (((next - home) & Mask) >= ((next - hole) & Mask)) {
            Slots[hole] = Slots[next];
            hole = next;
        }
    }
    Slots[hole] = Slot{};
    --Count;
}

void GridKeyTable::Clear()
{
    Slots = {};
    Mask = 0;
    Count = 0;
}

void GridKeyTable::Reserve(qsizetype count)
{
    if (count <= Count)
        return;
    const size_t wanted = SlotsFor(count);
    if (wanted > Slots.size())
        Rebuild(wanted);
}

void GridKeyTable::Rebuild(size_t slotCount)
{
    std::vector<Slot> old = std::exchange(Slots, std::vector<Slot>(slotCount));
    Mask = slotCount - 1;
    for (const Slot& slot : old) {
        if (!slot.Row)
            continue;
        size_t i = slot.Hash & Mask;
        while (Slots[i].Row)
            i = (i + 1) & Mask;
        Slots[i] = slot;
    }
}
