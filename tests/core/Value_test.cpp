/*
 * Pins the behaviour of the variant Value type. It keeps the exact type it was built from, and it
 * turns into text, numbers and booleans by fixed rules. It compares values as the tables do,
 * copies arrays deeply, and holds objects as typed references. Each test builds its values
 * directly and checks the results, so no test depends on another's state.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

TEST(Value, KeepsTheTypeItWasGiven)
{
    // The device-state cell tells True from the number 1 from the text "1".
    const Value b(true);
    const Value i(std::int32_t{1});
    const Value t(QStringLiteral("1"));
    EXPECT_EQ(b.GetType(), Value::Type::Boolean);
    EXPECT_EQ(i.GetType(), Value::Type::Int32);
    EXPECT_EQ(t.GetType(), Value::Type::Text);
    // operator== compares the type as well as the content, so True, the Int32 1 and the text "1"
    // all differ, unlike ValuesEqual further down.
    EXPECT_FALSE(b == i);
    EXPECT_FALSE(i == t);
    EXPECT_TRUE(Value(std::int16_t{3}) == Value(std::int16_t{3}));
    EXPECT_FALSE(Value(std::int16_t{3}) == Value(std::int32_t{3}));
    EXPECT_TRUE(Value().IsEmpty());
    EXPECT_FALSE(Value(QString()).IsEmpty()); // the empty text is a written value
}

TEST(Value, ConvertsToText)
{
    struct Case {
        Value In;
        const char16_t* Expected;
    };
    // An Empty value gives "", and booleans give True and False. A date shows only the parts it
    // holds: the zero date gives only a time, and a date without a time gives only the date.
    const Case cases[] = {
        {Value(), u""},
        {Value(true), u"True"},
        {Value(false), u"False"},
        {Value(std::int16_t{-7}), u"-7"},
        {Value(2.5), u"2.5"},
        {Value(u"abc"), u"abc"},
        {Value(OleDate::Zero()), u"00:00:00"},
        {Value(*OleDate::FromParts(2026, 12, 14)), u"2026-12-14"},
        {Value(*OleDate::FromParts(2026, 12, 14, 8, 5, 3)), u"2026-12-14 08:05:03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.In.ToText(), QString::fromUtf16(c.Expected));
    // Arrays and object references have no text form, so TryText gives no result for either.
    EXPECT_FALSE(Value(ValueArray::Sized(0, 2)).TryText());
    EXPECT_FALSE(Value(ObjectRef{}).TryText());
}

TEST(Value, ConvertsToNumbersAndBooleans)
{
    // True counts as -1 and Empty counts as 0 when read as numbers.
    EXPECT_EQ(Value(true).TryDouble(), -1.0);
    EXPECT_EQ(Value().TryDouble(), 0.0);
    // Blanks around the digits are accepted, but trailing junk makes TryInt32 fail, while Val
    // reads whatever leading number it can find.
    EXPECT_EQ(Value(u" 42 ").TryInt32(), 42);
    EXPECT_FALSE(Value(u"42x").TryInt32());
    EXPECT_EQ(Value(u"2.5").TryInt16(), 2);  // half to even
    // TryInt16 refuses a value outside the 16-bit range instead of wrapping it.
    EXPECT_FALSE(Value(u"40000").TryInt16()); // overflow
    EXPECT_EQ(Value(u"42x").Val(), 42.0);     // the leading-number rule reads what it can

    // TryBool accepts True and False in any letter case, and numbers in text or numeric form with
    // nonzero meaning true, but not other words.
    EXPECT_EQ(Value(u"true").TryBool(), true);
    EXPECT_EQ(Value(u"False").TryBool(), false);
    EXPECT_EQ(Value(u"0").TryBool(), false);
    EXPECT_EQ(Value(std::int32_t{3}).TryBool(), true);
    EXPECT_FALSE(Value(u"yes").TryBool());
}

TEST(Value, ComparesLikeTheTablesDo)
{
    // CompareValues gives -1, 0 or 1: two numbers compare numerically, two texts compare
    // textually, a number sorts before any text, and Empty takes the kind of the other side.
    EXPECT_EQ(CompareValues(Value(std::int32_t{2}), Value(10.0)), -1); // numeric, not textual
    EXPECT_EQ(CompareValues(Value(u"2"), Value(u"10")), 1);            // textual
    EXPECT_EQ(CompareValues(Value(std::int32_t{99}), Value(u"1")), -1); // a number sorts before a text
    EXPECT_EQ(CompareValues(Value(), Value(std::int32_t{0})), 0);       // Empty is 0 for numbers
    EXPECT_EQ(CompareValues(Value(), Value(u"")), 0);                   // and "" for texts
    // Comparison is case-sensitive by default, so "abc" sorts after "ABC"; the third argument true
    // makes it ignore case.
    EXPECT_EQ(CompareValues(Value(u"abc"), Value(u"ABC")), 1);
    EXPECT_EQ(CompareValues(Value(u"abc"), Value(u"ABC"), true), 0);
    EXPECT_TRUE(ValuesEqual(Value(true), Value(-1.0)));
    EXPECT_FALSE(CompareValues(Value(ValueArray::Sized(0, 0)), Value()));
    // Two null object references are not equal under ValuesEqual.
    EXPECT_FALSE(ValuesEqual(Value(ObjectRef{}), Value(ObjectRef{})));
}

TEST(Value, ArraysAreCopiedByValue)
{
    // Sized(1, 3) gives an array whose bounds run from 1 to 3. Copying the Value copies the array,
    // so writing through the copy's MutableArray leaves the original's item Empty.
    Value a(ValueArray::Sized(1, 3));
    ASSERT_TRUE(a.Array());
    EXPECT_EQ(a.Array()->LowerBound, 1);
    EXPECT_EQ(a.Array()->UpperBound(), 3);
    Value b = a;
    b.MutableArray()->Items[0] = Value(u"x");
    EXPECT_TRUE(a.Array()->Items[0].IsEmpty());
    EXPECT_EQ(b.Array()->Items[0].ToText(), u"x");
    // A default-built ValueArray is not dimensioned.
    EXPECT_FALSE(ValueArray().Dimensioned);
}

TEST(Value, ObjectsAreTypedReferences)
{
    struct Connection {
        int Id = 7;
    };
    // ObjectRef::Of wraps a shared_ptr, and As<T> gives the object back only for the type it was
    // made with, null for any other. A default ObjectRef is Nothing.
    const Value v(ObjectRef::Of(std::make_shared<Connection>()));
    ASSERT_TRUE(v.Object());
    EXPECT_EQ(v.Object()->As<Connection>()->Id, 7);
    EXPECT_EQ(v.Object()->As<int>(), nullptr); // asking for another type gives nothing
    EXPECT_TRUE(Value(ObjectRef{}).Object()->IsNothing());
}
