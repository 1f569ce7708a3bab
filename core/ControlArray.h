#pragma once
// A set of like elements addressed by a 16-bit index, such as a row of labels or option buttons
// created at run time. Only the loaded indexes exist; the indexes need not be contiguous.

#include <QtGlobal>

#include <map>
#include <utility>

template <class T>
class ControlArray {
public:
    // Loads an element at the index; false (and nothing changed) when that index is loaded already.
    bool Load(qint16 index, T element)
    {
        return Elements.try_emplace(index, std::move(element)).second;
    }
    bool Unload(qint16 index) { return Elements.erase(index) > 0; }

    bool IsLoaded(qint16 index) const { return Elements.find(index) != Elements.end(); }

    // The element at the index, or nullptr when it is not loaded.
    T* Item(qint16 index)
    {
        const auto it = Elements.find(index);
        return it == Elements.end() ? nullptr : &it->second;
    }
    const T* Item(qint16 index) const
    {
        const auto it = Elements.find(index);
        return it == Elements.end() ? nullptr : &it->second;
    }

    int Count() const { return static_cast<int>(Elements.size()); }

    // Loaded elements in index order.
    auto begin() const { return Elements.begin(); }
    auto end() const { return Elements.end(); }

private:
    std::map<qint16, T> Elements;
};
