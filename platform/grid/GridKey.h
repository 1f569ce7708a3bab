#pragma once
// Row and column keys of a grid compare ignoring case, like every keyed collection of the
// program ("192.168.1." and "*192.168.1.7" have no letters, but task and column keys do). The key
// keeps the spelling it was given; only hashing and equality fold case, and the common all-ASCII
// key is folded inline, four characters at a time, without building a second string.

#include <QHashFunctions>
#include <QString>
#include <cstdint>
#include <cstring>

// Callers nearly always spell a key as it was stored, often with the stored string's own data (a key
// read back from the grid): both are settled before the case-insensitive comparison.
inline bool GridKeysEqual(const QString& a, const QString& b) noexcept
{
    return a.size() == b.size()
        && (a.constData() == b.constData() || a == b || QString::compare(a, b, Qt::CaseInsensitive) == 0);
}

namespace GridKeyHashing {

// Four UTF-16 units read as one 64-bit word; a unit has a bit in NonAscii when it is 0x80 or above.
constexpr std::uint64_t NonAscii = 0xFF80FF80FF80FF80ULL;

// Lower-cases the capitals among four units that are all below 0x80. Adding 0x3F sets a unit's
// bit 7 from 'A' on and adding 0x25 from '[' on; neither sum reaches the next unit.
inline std::uint64_t LowerAscii(std::uint64_t w) noexcept
{
    const std::uint64_t fromA = w + 0x003F003F003F003FULL;
    const std::uint64_t pastZ = w + 0x0025002500250025ULL;
    return w | ((fromA & ~pastZ & 0x0080008000800080ULL) >> 2);
}

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t w) noexcept
{
    h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

// Every bit of the result depends on every bit of the input, so a table may index by the low bits.
inline std::uint64_t Finish(std::uint64_t h) noexcept
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 33);
}

inline std::uint64_t FullWord(const QChar* p) noexcept
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The last one to three units, the missing ones zero.
inline std::uint64_t TailWord(const QChar* p, qsizetype count) noexcept
{
    std::uint64_t w = 0;
    for (qsizetype i = 0; i < count; ++i)
        w |= static_cast<std::uint64_t>(p[i].unicode()) << (16 * i);
    return w;
}

// A key with a character outside ASCII is folded as a whole; its folded units are hashed as they are,
// which is what the ASCII path computes for a folded ASCII key.
inline size_t HashFoldedCopy(const QString& text, size_t seed) noexcept
{
    const QString folded = text.toCaseFolded();
    const QChar* p = folded.constData();
    const qsizetype n = folded.size();
    std::uint64_t h = Mix(seed, static_cast<std::uint64_t>(n));
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        h = Mix(h, FullWord(p + i));
    if (i < n)
        h = Mix(h, TailWord(p + i, n - i));
    return Finish(h);
}

} // namespace GridKeyHashing

// The hash of the case-folded text.
inline size_t GridKeyHash(const QString& text, size_t seed) noexcept
{
    using namespace GridKeyHashing;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    std::uint64_t h = Mix(seed, static_cast<std::uint64_t>(n));
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint64_t w = FullWord(p + i);
        if (w & NonAscii)
            return HashFoldedCopy(text, seed);
        h = Mix(h, LowerAscii(w));
    }
    if (i < n) {
        const std::uint64_t w = TailWord(p + i, n - i);
        if (w & NonAscii)
            return HashFoldedCopy(text, seed);
        h = Mix(h, LowerAscii(w));
    }
    return Finish(h);
}

// A column key in the grid's column table.
struct GridKey {
    QString Text;

    friend bool operator==(const GridKey& a, const GridKey& b) noexcept { return GridKeysEqual(a.Text, b.Text); }
};

inline size_t qHash(const GridKey& key, size_t seed = 0) noexcept { return GridKeyHash(key.Text, seed); }
