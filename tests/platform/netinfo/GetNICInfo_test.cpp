/*
 * Checks how GetNICInfo turns adapter gateways into comma-terminated text, with duplicates and
 * empty or all-zero gateways left out. It also checks that loading adapter info adds to
 * LocalIPList instead of replacing it.
 */
#include "platform/netinfo/GetNICInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(GetNICInfo, ListsEachGatewayOnceFollowedByAComma)
{
    struct Case {
        QStringList Gateways;
        const char* Text;
    };
    const Case cases[] = {
        {{"192.168.1.1"}, "192.168.1.1,"},
        {{"192.168.1.1", "10.0.0.1"}, "192.168.1.1,10.0.0.1,"},
        {{"192.168.1.1", "192.168.1.1"}, "192.168.1.1,"}, // two adapters behind one gateway
        {{"0.0.0.0", "", "10.0.0.1"}, "10.0.0.1,"},      // adapters without a gateway add nothing
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNICInfo::GatewayListText(c.Gateways), c.Text) << c.Gateways.join(' ').toStdString();
}

TEST(GetNICInfo, LoadAdapterInfoNeverClearsTheList)
{
    // LocalIPList is shared static state. The test seeds it, checks that the seed survives as a
    // prefix and that the text still ends in a comma, then clears it so later tests start from
    // empty.
    GetNICInfo::LocalIPList = "10.9.9.9,";
    GetNICInfo::LoadAdapterInfo();
    EXPECT_TRUE(GetNICInfo::LocalIPList.startsWith("10.9.9.9,"));
    EXPECT_TRUE(GetNICInfo::LocalIPList.endsWith(","));
    GetNICInfo::LocalIPList.clear();
}

} // namespace
