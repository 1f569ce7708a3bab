/*
 * Table-driven checks of the collection helpers: keyed lookups that yield an item as text, the
 * array and nothing tests over the Value variant, and ControlArray's load and unload bookkeeping.
 * Each loop streams its row's key, name or index with any failure, so the report names the row
 * that broke.
 */
#include "core/CollectionHelpers.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace CollectionHelpers;

TEST(CollectionHelpers, TryGetCollectionItemGivesTheItemAsText)
{
    KeyedCollection c;
    c.Add(QStringLiteral("text"), QStringLiteral("Name"));
    c.Add(std::int32_t{42}, QStringLiteral("Number"));
    c.Add(true, QStringLiteral("Flag"));
    c.Add(Value(), QStringLiteral("Empty"));
    // Sized takes a lower and an upper bound, so this array runs 0 to 1; it is found by key but
    // has no text form, so `out` is left alone.
    c.Add(ValueArray::Sized(0, 1), QStringLiteral("Array"));
    c.Add(ObjectRef::Of(std::make_shared<int>(1)), QStringLiteral("Object"));

    struct Case {
        const char* Key;
        bool Found;
        const char* Out; // what `out` holds afterwards; it starts as "unchanged"
    };
    const Case cases[] = {
        {"Name", true, "text"},
        {"NAME", true, "text"}, // keys ignore case
        {"Number", true, "42"},
        {"Flag", true, "True"},
        {"Empty", true, ""},
        {"Array", true, "unchanged"},  // present but without text
        {"Object", true, "unchanged"},
        {"Missing", false, "unchanged"},
        {"", false, "unchanged"},
    };
    for (const Case& k : cases) {
        // Reset before every lookup so a write from an earlier row can't pass for "unchanged"; a
        // failed lookup, or one whose item has no text form, must leave this sentinel in place.
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(TryGetCollectionItem(QLatin1String(k.Key), c, out), k.Found) << k.Key;
        EXPECT_EQ(out, QLatin1String(k.Out)) << k.Key;
    }
}

TEST(CollectionHelpers, IsArrayDimensionedNeedsBoundsFromZeroUp)
{
    struct Case {
        const char* Name;
        Value V;
        bool Expected;
    };
    // A lower bound below zero fails even with a valid upper bound; a ValueArray that was never
    // sized fails, as does any non-array value, including text that spells out bounds.
    const Case cases[] = {
        {"0 to 3", ValueArray::Sized(0, 3), true},
        {"1 to 1", ValueArray::Sized(1, 1), true},
        {"-1 to 2", ValueArray::Sized(-1, 2), false},
        {"never sized", ValueArray(), false},
        {"number", Value(std::int32_t{3}), false},
        {"empty", Value(), false},
        {"text", Value(QStringLiteral("0 to 3")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsArrayDimensioned(c.V), c.Expected) << c.Name;
}

TEST(CollectionHelpers, IsNothingForReferencesValuesAndPointers)
{
    EXPECT_TRUE(IsNothing(ObjectRef{}));
    EXPECT_FALSE(IsNothing(ObjectRef::Of(std::make_shared<int>(1))));

    EXPECT_TRUE(IsNothing(Value(ObjectRef{})));
    EXPECT_FALSE(IsNothing(Value(ObjectRef::Of(std::make_shared<int>(1)))));
    EXPECT_TRUE(IsNothing(Value()));
    // Zero and an empty QString are values, not nothing, whereas an empty Value and a Value
    // holding an empty ObjectRef both count as nothing.
    EXPECT_FALSE(IsNothing(Value(std::int32_t{0})));
    EXPECT_FALSE(IsNothing(Value(QString())));

    const int* none = nullptr;
    int x = 0;
    EXPECT_TRUE(IsNothing(none));
    EXPECT_FALSE(IsNothing(&x));
    EXPECT_TRUE(IsNothing(std::unique_ptr<int>()));
    EXPECT_FALSE(IsNothing(std::make_shared<int>(1)));

    // QPointer clears itself when its QObject is destroyed, so IsNothing sees the object's end
    // without touching a dangling pointer.
    QPointer<QObject> watched;
    {
        QObject object;
        watched = &object;
        EXPECT_FALSE(IsNothing(watched));
    }
    EXPECT_TRUE(IsNothing(watched)); // the object is gone
}

TEST(CollectionHelpers, ControlArrayItemExistsNeverCountsElementZero)
{
    ControlArray<QString> labels;
    ASSERT_TRUE(labels.Load(0, QStringLiteral("template")));
    ASSERT_TRUE(labels.Load(1, QStringLiteral("one")));
    ASSERT_TRUE(labels.Load(3, QStringLiteral("three")));
    // Loading an index that is already loaded fails and keeps the first item, as the Item check
    // below shows.
    EXPECT_FALSE(labels.Load(3, QStringLiteral("again")));
    EXPECT_EQ(*labels.Item(3), QStringLiteral("three"));

    struct Case {
        qint16 Index;
        bool Expected;
    };
    // Element 0 is loaded yet reported absent, 2 was never loaded, and -1 and 32767 (the qint16
    // maximum) were never loaded either.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {-1, false}, {32767, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ControlArrayItemExists(labels, c.Index), c.Expected) << c.Index;

    // After Unload both views agree: the existence check is false and Item returns null.
    ASSERT_TRUE(labels.Unload(3));
    EXPECT_FALSE(ControlArrayItemExists(labels, 3));
    EXPECT_EQ(labels.Item(3), nullptr);
}
