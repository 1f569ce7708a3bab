/*
 * Checks that reading addresses reports the loopback interface with its flag, its name and an /8
 * prefix, while LocalIPv4Addresses leaves out every address in the 127 block.
 */
#include "platform/netinfo/NetworkAdapters.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkAdapters, ReadsLoopbackButNeverCountsItAsTheComputersAddress)
{
    std::vector<NetworkAdapters::Address> addresses;
    ASSERT_TRUE(NetworkAdapters::ReadAddresses(addresses));
    const auto loopback = std::find_if(addresses.begin(), addresses.end(),
                                       [](const auto& a) { return a.Ip == 0x7F000001u; });
    ASSERT_NE(loopback, addresses.end());
    EXPECT_TRUE(loopback->Loopback);
    EXPECT_EQ(loopback->InterfaceName, "lo");
    EXPECT_EQ(loopback->PrefixLength, 8);

    // Each returned text is checked, so no loopback address can slip into the list.
    for (const QString& text : NetworkAdapters::LocalIPv4Addresses())
        EXPECT_FALSE(text.startsWith("127.")) << text.toStdString();
}

} // namespace
