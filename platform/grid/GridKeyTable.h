#pragma once
// The rows of a grid by key. Each slot holds a row and the full hash of its key, so a probe steps
// over other rows without reading them: only a row whose hash matches is read to compare its key,
// and growing the table never rehashes a key. The key text stays in the row. Probing is linear over
// at most half-full slots, and a removal shifts the following slots back, so no slot is ever a
// tombstone.

#include "platform/grid/GridKey.h"

#include <QString>
#include <cstddef>
#include <vector>

struct GridRowData;

class GridKeyTable {
public:
    GridKeyTable();

    size_t Hash(const QString& key) const { return GridKeyHash(key, Seed); }
    GridRowData* Find(const QString& key) const { return Find(key, Hash(key)); }
    GridRowData* Find(const QString& key, size_t hash) const;
    // Adds a row under its own key, which hashes to `hash` and is not in the table yet.
    void Insert(GridRowData* row, size_t hash);
    // Takes a row out, found by its own key; nothing happens when it is not in the table.
    void Remove(const GridRowData* row);
    void Clear();
    void Reserve(qsizetype count);

private:
    struct Slot {
        size_t Hash = 0;
        GridRowData* Row = nullptr; // null: free
    };
    void Rebuild(size_t slotCount);

    std::vector<Slot> Slots; // a power of two long, or empty
    size_t Mask = 0;
    qsizetype Count = 0;
    size_t Seed;
};
