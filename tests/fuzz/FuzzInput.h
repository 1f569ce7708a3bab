#pragma once
// The texts a fuzz input stands for: its bytes read as UTF-8 (invalid sequences become U+FFFD) and
// read as Latin-1 (every byte one character, NULs and control characters included).

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace FuzzInput {

inline QString AsUtf8(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString AsLatin1(const std::uint8_t* data, std::size_t size)
{
    return QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Stops the run with the broken rule, so libFuzzer saves the input that broke it.
inline void Require(bool holds, const char* rule)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", rule);
        std::abort();
    }
}

} // namespace FuzzInput
