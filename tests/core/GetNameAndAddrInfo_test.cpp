#include "core/GetNameAndAddrInfo.h"

#include <gtest/gtest.h>

using GetNameAndAddrInfo::ResolveHostIPs;

// Only names the hosts file or the address parser answer: no lookup leaves the machine.
TEST(GetNameAndAddrInfo, KeepsIPv4AnswersOnly)
{
    EXPECT_TRUE(ResolveHostIPs(QStringLiteral("localhost")).contains(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(ResolveHostIPs(QStringLiteral("192.0.2.9")), QStringList{QStringLiteral("192.0.2.9")});
    EXPECT_EQ(ResolveHostIPs(QStringLiteral("0.0.0.0")), QStringList());
    EXPECT_EQ(ResolveHostIPs(QStringLiteral("::1")), QStringList());
    EXPECT_EQ(ResolveHostIPs(QString()), QStringList());
}
