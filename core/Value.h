#pragma once
// The variant every table cell, collection item and task argument holds. It keeps the type it was
// given, so True, the number 1 and the text "1" stay different values, and converts between types
// by the program's rules (see Conversions.h).

#include "core/OleDate.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <variant>
#include <vector>

class Value;

// An array with its lower bound. A default array has never been sized (no bounds).
struct ValueArray {
    bool Dimensioned = false;
    int LowerBound = 0;
    std::vector<Value> Items;

    static ValueArray Sized(int lowerBound, int upperBound);
    int UpperBound() const; // defined below Value: clang needs Value complete for Items.size()
};

// A shared reference to any object, or to none ("Nothing").
struct ObjectRef {
    std::shared_ptr<void> Ptr;
    std::type_index Type = typeid(void);

    template <class T>
    static ObjectRef Of(std::shared_ptr<T> p)
    {
        return ObjectRef{std::static_pointer_cast<void>(std::move(p)), typeid(T)};
    }
    template <class T>
    std::shared_ptr<T> As() const
    {
        if (!Ptr || Type != std::type_index(typeid(T)))
            return nullptr;
        return std::static_pointer_cast<T>(Ptr);
    }
    bool IsNothing() const { return Ptr == nullptr; }
};

class Value {
public:
    enum class Type { Empty, Boolean, Int16, Int32, Double, Text, Date, Array, Object };

    Value() = default;
    Value(bool b) : Data(b) {}
    Value(std::int16_t i) : Data(i) {}
    Value(std::int32_t i) : Data(i) {}
    Value(double d) : Data(d) {}
    Value(const QString& s) : Data(s) {}
    Value(QString&& s) : Data(std::move(s)) {}
    Value(const char16_t* s) : Data(QString::fromUtf16(s)) {}
    Value(OleDate d) : Data(d) {}
    Value(ValueArray a) : Data(std::make_shared<ValueArray>(std::move(a))) {}
    Value(ObjectRef o) : Data(std::move(o)) {}
    // A plain char* would otherwise turn into a Boolean.
    Value(const char*) = delete;

    Type GetType() const { return static_cast<Type>(Data.index()); }
    bool IsEmpty() const { return GetType() == Type::Empty; }
    bool IsText() const { return GetType() == Type::Text; }
    bool IsBoolean() const { return GetType() == Type::Boolean; }
    bool IsDate() const { return GetType() == Type::Date; }
    bool IsArray() const { return GetType() == Type::Array; }
    bool IsObject() const { return GetType() == Type::Object; }
    // Booleans, integers, doubles and dates take part in numeric comparisons and arithmetic.
    bool IsNumeric() const;

    // Conversion to text: Empty gives "", Booleans "True"/"False", numbers their shortest text,
    // dates as OleDate::ToText. nullopt for arrays and objects, which have no text.
    std::optional<QString> TryText() const;
    QString ToText() const { return TryText().value_or(QString()); }

    // Conversion to a number: Empty is 0, True is -1, a text must be a whole number text
    // (Conv::ParseNumber), a date its day count. nullopt otherwise.
    std::optional<double> TryDouble() const;
    std::optional<std::int16_t> TryInt16() const;
    std::optional<std::int32_t> TryInt32() const;
    // Conversion to a Boolean: numbers are True when not 0; texts "True"/"False" in any case or a
    // number text. nullopt otherwise.
    std::optional<bool> TryBool() const;
    std::optional<OleDate> TryDate() const;

    // The leading number of the value's text (Conv::Val); numbers give themselves.
    double Val() const;

    const ValueArray* Array() const;
    ValueArray* MutableArray();
    const ObjectRef* Object() const;

    // Same type and same content (True differs from -1 and from "True").
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, QString, OleDate,
                 std::shared_ptr<ValueArray>, ObjectRef>
        Data;
};

inline int ValueArray::UpperBound() const
{
    return LowerBound + static_cast<int>(Items.size()) - 1;
}

// Comparison of two values as the program's tables compare them: numbers (Booleans and dates
// included, Empty as 0) numerically; texts character by character, or ignoring case when
// `ignoreCase` is set (Empty as ""); a number is less than a text. Returns -1, 0 or 1, or nullopt
// when either side is an array or an object.
std::optional<int> CompareValues(const Value& a, const Value& b, bool ignoreCase = false);

// Loose equality by CompareValues: 1 equals 1.0 and -1 equals True; never equal when not comparable.
bool ValuesEqual(const Value& a, const Value& b, bool ignoreCase = false);
