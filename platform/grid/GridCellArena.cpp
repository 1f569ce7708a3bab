/*
 * Serves pmr allocations for small arrays by rounding each request up to a multiple of 16 bytes. A
 * request is met either by popping a freed array of exactly that size or by bumping a cursor
 * through 256 KiB blocks. Larger or over-aligned requests go straight to the aligned global heap.
 * Freed pooled arrays are chained into per-size lists stored in their own first bytes, and Release
 * returns the blocks.
 */
#include "platform/grid/GridCellArena.h"

#include <algorithm>
#include <new>

GridCellArena::~GridCellArena() { Release(); }

void GridCellArena::Release()
{
    // Blocks are allocated with Granule alignment, so they must be freed with the matching aligned
    // delete.
    for (void* block : Blocks)
        ::operator delete(block, std::align_val_t{Granule});
    Blocks.clear();
    FreeBySize.clear();
    Cursor = End = nullptr;
}

void* GridCellArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    // Rounds up to a multiple of Granule: 20 bytes becomes 32, 32 stays 32, and 0 stays 0, which
    // the next step turns into one granule.
    const std::size_t size = (bytes + Granule - 1) / Granule * Granule;
    if (size == 0)
        return do_allocate(Granule, alignment);
    // do_deallocate must receive the same bytes and alignment so that it takes the same branch and
    // frees through the same path.
    if (size > LargestPooled || alignment > Granule)
        return ::operator new(size, std::align_val_t{std::max(alignment, Granule)});
    // The slot is the size in granules, so 48 bytes uses slot 3. FreeBySize only grows in
    // do_deallocate, so a size never freed fails the bounds check and goes to the cursor.
    const std::size_t slot = size / Granule;
    if (slot < FreeBySize.size() && FreeBySize[slot]) {
        FreeArray* reused = FreeBySize[slot];
        FreeBySize[slot] = reused->Next;
        return reused;
    }
    if (static_cast<std::size_t>(End - Cursor) < size) {
        // The tail of the old block is left unused; it is smaller than one array of this size.
        char* block = static_cast<char*>(::operator new(BlockSize, std::align_val_t{Granule}));
        Blocks.push_back(block);
        Cursor = block;
        End = block + BlockSize;
    }
    void* p = Cursor;
    Cursor += size;
    return p;
}

void GridCellArena::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    const std::size_t size = (bytes + Granule - 1) / Granule * Granule;
    if (size == 0)
        return do_deallocate(p, Granule, alignment);
    if (size > LargestPooled || alignment > Granule) {
        ::operator delete(p, std::align_val_t{std::max(alignment, Granule)});
        return;
    }
    const std::size_t slot = size / Granule;
    if (slot >= FreeBySize.size())
        FreeBySize.resize(slot + 1, nullptr);
    // The freed array's first bytes become the list link; every pooled size is at least 16 bytes,
    // enough for the pointer.
    auto* freed = static_cast<FreeArray*>(p);
    freed->Next = FreeBySize[slot];
    FreeBySize[slot] = freed;
}
