#pragma once
// A row or column named either by its 1-based index or by its text key, so every grid member takes
// both forms with one signature: grid.CellValue(3, u"NBIP"_s) or grid.CellValue(rowKey, 7).
// It only refers to the caller's text for the duration of the call, so it is never stored.

#include <QString>

class GridRef {
public:
    GridRef(int index) : Index(index) {}
    GridRef(const QString& key) : Key(&key) {}
    GridRef(const char* key) : Owned(QString::fromUtf8(key)), Key(&Owned) {}
    GridRef(const char16_t* key) : Owned(QString::fromUtf16(key)), Key(&Owned) {}
    GridRef(const GridRef&) = delete;
    GridRef& operator=(const GridRef&) = delete;

    bool IsKey() const { return Key != nullptr; }
    int AsIndex() const { return Index; }
    const QString& AsKey() const { return *Key; }

private:
    int Index = 0;
    QString Owned;
    const QString* Key = nullptr;
};
