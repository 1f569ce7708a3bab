/*
 * Implements the conversions, array handling and comparisons of Value. The numeric paths run
 * through TryDouble, so the integer, Boolean and date conversions share its rules. CompareValues
 * builds on TryDouble and ToText. Arrays sit behind a shared pointer and are copied only when
 * MutableArray asks for a writable one while another Value still shares them.
 */
#include "core/Value.h"

#include "core/Conversions.h"

#include <cmath>

ValueArray ValueArray::Sized(int lowerBound, int upperBound)
{
    ValueArray a;
    a.Dimensioned = true;
    a.LowerBound = lowerBound;
    // An upper bound below the lower one leaves the array dimensioned but empty: Sized(1, 3) holds
    // 3 items with UpperBound 3, while Sized(0, -1) holds none with UpperBound -1.
    if (upperBound >= lowerBound)
        a.Items.resize(static_cast<std::size_t>(upperBound - lowerBound + 1));
    return a;
}

bool Value::IsNumeric() const
{
    switch (GetType()) {
    case Type::Boolean:
    case Type::Int16:
    case Type::Int32:
    case Type::Double:
    case Type::Date:
        return true;
    default:
        return false;
    }
}

std::optional<QString> Value::TryText() const
{
    switch (GetType()) {
    case Type::Empty:
        return QString();
    case Type::Boolean:
        return std::get<bool>(Data) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int16:
        return QString::number(std::get<std::int16_t>(Data));
    case Type::Int32:
        return QString::number(std::get<std::int32_t>(Data));
    case Type::Double:
        return Conv::NumberText(std::get<double>(Data));
    case Type::Text:
        return std::get<QString>(Data);
    case Type::Date:
        return std::get<OleDate>(Data).ToText();
    case Type::Array:
    case Type::Object:
        break;
    }
    return std::nullopt;
}

std::optional<double> Value::TryDouble() const
{
    switch (GetType()) {
    case Type::Empty:
        return 0.0;
    case Type::Boolean:
        // True becomes -1, so -1 and True compare equal in CompareValues.
        return std::get<bool>(Data) ? -1.0 : 0.0;
    case Type::Int16:
        return std::get<std::int16_t>(Data);
    case Type::Int32:
        return std::get<std::int32_t>(Data);
    case Type::Double:
        return std::get<double>(Data);
    case Type::Text:
        return Conv::ParseNumber(std::get<QString>(Data));
    case Type::Date:
        return std::get<OleDate>(Data).Value();
    case Type::Array:
    case Type::Object:
        break;
    }
    return std::nullopt;
}

std::optional<std::int16_t> Value::TryInt16() const
{
    const auto d = TryDouble();
    // Inherits every TryDouble rule and adds only what Conv::ToInt16 does with the double.
    return d ? Conv::ToInt16(*d) : std::nullopt;
}

std::optional<std::int32_t> Value::TryInt32() const
{
    const auto d = TryDouble();
    return d ? Conv::ToInt32(*d) : std::nullopt;
}

std::optional<bool> Value::TryBool() const
{
    if (GetType() == Type::Boolean)
        return std::get<bool>(Data);
    if (GetType() == Type::Text) {
        const QString& s = std::get<QString>(Data);
        // Surrounding blanks are ignored, so " true " is true; any other text falls through to the
        // number parse below.
        const QString t = s.trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto d = TryDouble();
    if (!d)
        return std::nullopt;
    return *d != 0.0;
}

std::optional<OleDate> Value::TryDate() const
{
    if (GetType() == Type::Date)
        return std::get<OleDate>(Data);
    if (GetType() == Type::Text) {
        if (auto d = OleDate::FromIsoText(std::get<QString>(Data)))
            return d;
    }
    // A text that is not ISO date text is refused rather than read as a number. Other numeric
    // values become a day count, kept only when OleDate accepts it.
    if (GetType() == Type::Text || !IsNumeric())
        return std::nullopt;
    OleDate d(*TryDouble());
    if (!d.IsValid())
        return std::nullopt;
    return d;
}

double Value::Val() const
{
    // TryDouble has a value for every numeric type; anything else goes through its text.
    if (IsNumeric())
        return *TryDouble();
    return Conv::Val(ToText());
}

const ValueArray* Value::Array() const
{
    const auto* p = std::get_if<std::shared_ptr<ValueArray>>(&Data);
    return p ? p->get() : nullptr;
}

ValueArray* Value::MutableArray()
{
    auto* p = std::get_if<std::shared_ptr<ValueArray>>(&Data);
    if (!p)
        return nullptr;
    // Arrays are values: a copy shares its items only until one side writes.
    if (p->use_count() > 1)
        *p = std::make_shared<ValueArray>(**p);
    return p->get();
}

const ObjectRef* Value::Object() const
{
    return std::get_if<ObjectRef>(&Data);
}

bool operator==(const Value& a, const Value& b)
{
    if (a.GetType() != b.GetType())
        return false;
    switch (a.GetType()) {
    case Value::Type::Array: {
        const ValueArray* x = a.Array();
        const ValueArray* y = b.Array();
        // Items compare through this same operator, so nested arrays are compared deeply; objects
        // compare by the identity of the object they point to.
        return x->Dimensioned == y->Dimensioned && x->LowerBound == y->LowerBound && x->Items == y->Items;
    }
    case Value::Type::Object:
        return a.Object()->Ptr == b.Object()->Ptr;
    default:
        return a.Data == b.Data;
    }
}

std::optional<int> CompareValues(const Value& a, const Value& b, bool ignoreCase)
{
    const auto comparable = [](const Value& v) {
        return v.GetType() != Value::Type::Array && v.GetType() != Value::Type::Object;
    };
    if (!comparable(a) || !comparable(b))
        return std::nullopt;

    // Empty takes the other side's kind: against a text it is the empty text, otherwise it stays a
    // number, 0.
    const bool aText = a.IsText() || (a.IsEmpty() && b.IsText());
    const bool bText = b.IsText() || (b.IsEmpty() && a.IsText());
    if (aText && bText) {
        const int c = QString::compare(a.ToText(), b.ToText(), ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // Example: Empty against "abc" compares "" with "abc" and gives -1.
        return (c > 0) - (c < 0);
    }
    // Exactly one side is text here, and the text side is greater: 5 against "5" gives -1.
    if (aText != bText)
        return aText ? 1 : -1;
    // Both sides are non-text comparable types here, for which TryDouble always has a value.
    const double x = *a.TryDouble();
    const double y = *b.TryDouble();
    return (x > y) - (x < y);
}

bool ValuesEqual(const Value& a, const Value& b, bool ignoreCase)
{
    const auto c = CompareValues(a, b, ignoreCase);
    return c && *c == 0;
}
