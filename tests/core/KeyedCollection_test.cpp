#include "core/KeyedCollection.h"

#include <gtest/gtest.h>

TEST(KeyedCollection, KeysIgnoreCase)
{
    KeyedCollection c;
    EXPECT_TRUE(c.Add(Value(u"one"), u"Key"_qs));
    EXPECT_FALSE(c.Add(Value(u"two"), u"KEY"_qs)); // same key in other case
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Item(u"kEy"_qs)->ToText(), u"one");
    EXPECT_TRUE(c.Exists(u"key"_qs));
    EXPECT_FALSE(c.Item(u"missing"_qs)); // a missing key is a testable failure
    EXPECT_FALSE(c.ItemAt(0));
    EXPECT_FALSE(c.ItemAt(2));
}

TEST(KeyedCollection, ReplacingMovesTheItemToTheEnd)
{
    KeyedCollection c;
    c.Add(Value(std::int32_t{1}), u"a"_qs);
    c.Add(Value(std::int32_t{2}), u"b"_qs);
    c.Add(Value(std::int32_t{3})); // without a key
    c.Replace(u"A"_qs, Value(std::int32_t{10}));
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.KeyAt(1), u"b");
    EXPECT_EQ(c.KeyAt(2), u"");
    EXPECT_EQ(c.KeyAt(3), u"A");
    EXPECT_EQ(c.ItemAt(3)->TryInt32(), 10);
    // Lookups stay right after the positions moved.
    EXPECT_EQ(c.Item(u"b"_qs)->TryInt32(), 2);
    EXPECT_TRUE(c.Remove(u"b"_qs));
    EXPECT_FALSE(c.Remove(u"b"_qs));
    EXPECT_EQ(c.Item(u"a"_qs)->TryInt32(), 10);
    EXPECT_EQ(c.Count(), 2);
}
