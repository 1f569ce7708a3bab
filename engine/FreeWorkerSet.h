#pragma once
// The free-worker set (`cTFGridColRep`): indexes of idle probe workers, each at most once, in the
// order they became free. The dispatcher takes the first.

#include <algorithm>
#include <deque>

class FreeWorkerSet {
public:
    // Adds at the end unless the index is there already.
    void Add(int index)
    {
        if (!Contains(index))
            Indexes.push_back(index);
    }
    bool Remove(int index)
    {
        const auto it = std::find(Indexes.begin(), Indexes.end(), index);
        if (it == Indexes.end())
            return false;
        Indexes.erase(it);
        return true;
    }
    bool Contains(int index) const { return std::find(Indexes.begin(), Indexes.end(), index) != Indexes.end(); }
    int Count() const { return static_cast<int>(Indexes.size()); }
    // The first index, 0 when the set is empty.
    int First() const { return Indexes.empty() ? 0 : Indexes.front(); }
    void Clear() { Indexes.clear(); }

private:
    std::deque<int> Indexes;
};
