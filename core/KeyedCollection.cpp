/*
 * Keeps two structures in step. Entries holds the items in order, and IndexOfKey maps each folded
 * non-empty key to its 0-based index in Entries. Add records the index before appending. Every
 * removal erases from Entries and rebuilds the whole map, so lookups by key and by position always
 * agree.
 */
#include "core/KeyedCollection.h"

bool KeyedCollection::Add(const Value& item, const QString& key)
{
    if (!key.isEmpty()) {
        const QString folded = Fold(key);
        if (IndexOfKey.contains(folded))
            return false;
        // Count() before the push equals the new entry's 0-based index.
        IndexOfKey.insert(folded, Count());
    }
    Entries.push_back({key, item});
    return true;
}

void KeyedCollection::Replace(const QString& key, const Value& item)
{
    Remove(key);
    // With an absent key this only adds; with an empty key Remove fails and the item is appended
    // without a key.
    Add(item, key);
}

bool KeyedCollection::Remove(const QString& key)
{
    const auto it = IndexOfKey.constFind(Fold(key));
    // An empty key never matches, even though Fold("") is looked up.
    if (key.isEmpty() || it == IndexOfKey.cend())
        return false;
    // Converts the stored 0-based index to the 1-based position RemoveAt expects.
    return RemoveAt(it.value() + 1);
}

bool KeyedCollection::RemoveAt(int position)
{
    if (position < 1 || position > Count())
        return false;
    Entries.erase(Entries.begin() + (position - 1));
    // Every index after the erased entry shifts down by one, so the map is rebuilt; removal
    // therefore costs time proportional to Count().
    Reindex();
    return true;
}

void KeyedCollection::Clear()
{
    Entries.clear();
    IndexOfKey.clear();
}

bool KeyedCollection::Exists(const QString& key) const
{
    return !key.isEmpty() && IndexOfKey.contains(Fold(key));
}

std::optional<Value> KeyedCollection::Item(const QString& key) const
{
    const auto it = IndexOfKey.constFind(Fold(key));
    if (key.isEmpty() || it == IndexOfKey.cend())
        return std::nullopt;
    return Entries[static_cast<std::size_t>(it.value())].Item;
}

std::optional<Value> KeyedCollection::ItemAt(int position) const
{
    if (position < 1 || position > Count())
        return std::nullopt;
    return Entries[static_cast<std::size_t>(position - 1)].Item;
}

std::optional<QString> KeyedCollection::KeyAt(int position) const
{
    if (position < 1 || position > Count())
        return std::nullopt;
    return Entries[static_cast<std::size_t>(position - 1)].Key;
}

void KeyedCollection::Reindex()
{
    IndexOfKey.clear();
    for (int i = 0; i < Count(); ++i) {
        const QString& key = Entries[static_cast<std::size_t>(i)].Key;
        if (!key.isEmpty())
            IndexOfKey.insert(Fold(key), i);
    }
}
