#pragma once
// Memory for the rows' cell arrays. Arrays are carved one after another out of large blocks and
// come back to a free list of their exact size, so a scan that adds tens of thousands of rows of
// the same width allocates them at the cost of a pointer bump, with no rounding to size classes
// and no per-array heap header. Everything is returned to the heap when the arena goes.

#include <cstddef>
#include <memory_resource>
#include <vector>

class GridCellArena : public std::pmr::memory_resource {
public:
    GridCellArena() = default;
    ~GridCellArena() override;
    GridCellArena(const GridCellArena&) = delete;
    GridCellArena& operator=(const GridCellArena&) = delete;

    // Hands every block back to the heap; only valid when no array is in use.
    void Release();

private:
    static constexpr std::size_t Granule = 16;          // sizes are rounded to this
    static constexpr std::size_t BlockSize = 256 * 1024;
    static constexpr std::size_t LargestPooled = 64 * 1024;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct FreeArray {
        FreeArray* Next;
    };
    std::vector<void*> Blocks;
    std::vector<FreeArray*> FreeBySize; // index = size / Granule
    char* Cursor = nullptr;
    char* End = nullptr;
};
