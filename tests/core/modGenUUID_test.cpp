/*
 * Checks that NewUUID reports success and fills its out-parameter with a 36-character, lower-case,
 * hyphenated 8-4-4-4-12 hex text, and that two calls give different texts.
 */
#include "core/modGenUUID.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(modGenUUID, NewUUIDGivesDistinctLowerCaseTexts)
{
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    QString first;
    QString second;
    ASSERT_TRUE(modGenUUID::NewUUID(first));
    ASSERT_TRUE(modGenUUID::NewUUID(second));
    EXPECT_EQ(first.size(), 36);
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
}
