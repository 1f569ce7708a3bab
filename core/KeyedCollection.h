#pragma once
// An ordered collection of values with optional text keys. Keys compare ignoring case. Positions
// are 1-based in insertion order. Replacing a key's item removes it and adds it again, so the item
// moves to the end. Reading a missing key or position gives nullopt, which callers test.

#include "core/Value.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class KeyedCollection {
public:
    // Adds an item at the end; false (and nothing added) when the key is already there.
    // An empty key adds the item without a key.
    bool Add(const Value& item, const QString& key = QString());
    // Remove then add: the item moves to the end.
    void Replace(const QString& key, const Value& item);
    bool Remove(const QString& key);
    bool RemoveAt(int position);
    void Clear();

    bool Exists(const QString& key) const;
    std::optional<Value> Item(const QString& key) const;
    std::optional<Value> ItemAt(int position) const;
    // The key of a position ("" for an item without key), nullopt for a missing position.
    std::optional<QString> KeyAt(int position) const;
    int Count() const { return static_cast<int>(Entries.size()); }

private:
    struct Entry {
        QString Key;
        Value Item;
    };
    static QString Fold(const QString& key) { return key.toCaseFolded(); }
    void Reindex();

    std::vector<Entry> Entries;
    QHash<QString, int> IndexOfKey; // folded key -> 0-based position
};
