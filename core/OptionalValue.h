#pragma once
// A fact that may be unknown, carried in a Value: Empty stands for "unknown", which differs from an
// empty text or a 0. ToValue and From<T> undo each other for every fact of type T.

#include "core/OleDate.h"
#include "core/Value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>

namespace OptionalValue {

template <class T>
Value ToValue(const std::optional<T>& fact)
{
    return fact ? Value(*fact) : Value();
}

// The fact a value holds; nullopt for Empty and for a value that does not convert to T.
template <class T>
std::optional<T> From(const Value& value)
{
    if (value.IsEmpty())
        return std::nullopt;
    if constexpr (std::is_same_v<T, std::int16_t>)
        return value.TryInt16();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return value.TryInt32();
    else if constexpr (std::is_same_v<T, QString>)
        return value.TryText();
    else if constexpr (std::is_same_v<T, OleDate>)
        return value.TryDate();
    else {
        static_assert(std::is_same_v<T, bool>, "no conversion for this type");
        return value.TryBool();
    }
}

} // namespace OptionalValue
