#pragma once
// Row and column keys of a grid compare ignoring case, like every keyed collection of the
// program ("192.168.1." and "*192.168.1.7" have no letters, but task and column keys do). The key
// keeps the spelling it was given; only hashing and equality fold case, and the common all-ASCII
// key is folded inline without building a second string.

#include <QHashFunctions>
#include <QString>

struct GridKey {
    QString Text;

    friend bool operator==(const GridKey& a, const GridKey& b)
    {
        // Callers nearly always spell a key as it was stored: try the plain comparison first.
        return a.Text.size() == b.Text.size()
            && (a.Text == b.Text || QString::compare(a.Text, b.Text, Qt::CaseInsensitive) == 0);
    }
};

// The hash of the case-folded text. ASCII letters fold to lower case in place; a key with any other
// character is folded as a whole first, so both paths hash the same folded characters.
inline size_t GridKeyHash(const QString& text, size_t seed) noexcept
{
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    size_t h = seed ^ 0xcbf29ce484222325ULL;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = p[i].unicode();
        if (c >= 0x80) {
            const QString folded = text.toCaseFolded();
            h = seed ^ 0xcbf29ce484222325ULL;
            for (QChar f : folded)
                h = (h ^ f.unicode()) * 0x100000001b3ULL;
            return h;
        }
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c | 0x20);
        h = (h ^ c) * 0x100000001b3ULL;
    }
    return h;
}

inline size_t qHash(const GridKey& key, size_t seed = 0) noexcept { return GridKeyHash(key.Text, seed); }

// A key that refers to a string kept elsewhere: the row table's keys point at each row's own key
// text, so a lookup neither copies the caller's string nor stores the key twice.
struct GridKeyRef {
    const QString* Text;

    friend bool operator==(const GridKeyRef& a, const GridKeyRef& b)
    {
        return a.Text->size() == b.Text->size()
            && (*a.Text == *b.Text || QString::compare(*a.Text, *b.Text, Qt::CaseInsensitive) == 0);
    }
};

inline size_t qHash(const GridKeyRef& key, size_t seed = 0) noexcept { return GridKeyHash(*key.Text, seed); }
