/*
 * Checks that FormatErrMsg gives the standard texts for ENOENT and ECONNREFUSED, and the fixed
 * "Error (n) not defined." text for codes it has no text for, negative ones included.
 */
#include "core/FormatErrMsg.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(FormatErrMsg, SystemTextsAndTheFallbackForUnknownCodes)
{
    EXPECT_EQ(FormatErrMsg::FormatErrMsg(ENOENT), QStringLiteral("No such file or directory"));
    EXPECT_EQ(FormatErrMsg::FormatErrMsg(ECONNREFUSED), QStringLiteral("Connection refused"));
    EXPECT_EQ(FormatErrMsg::FormatErrMsg(12029), QStringLiteral("Error (12029) not defined."));
    EXPECT_EQ(FormatErrMsg::FormatErrMsg(-5), QStringLiteral("Error (-5) not defined."));
}
