/*
 * Tests how a group's addresses become one icon per row. Consecutive addresses are joined by elbow
 * and straight pipes. An address with no neighbour gets a lonely icon sized by the free addresses
 * around it when the list is in address order, or a blank otherwise.
 */
#include "browser/AddressPipes.h"

#include <gtest/gtest.h>

namespace {

// Builds addresses in one network from their last octets, keeping the order given.
QStringList Addresses(std::initializer_list<int> octets)
{
    QStringList list;
    for (int octet : octets)
        list << QStringLiteral("192.168.1.%1").arg(octet);
    return list;
}

TEST(AddressPipes, IconsOfAGroup)
{
    struct Case {
        const char* Name;
        QStringList Addresses;
        bool SortedByIP;
        QStringList Icons;
    };
    // In the first case .7 sits between .3 and .20, so its gap is |3 - 20| - 2 = 15, which falls
    // in the 11 to 20 band of 5-LonelyIP. A single address gets no icons at all, and neither does
    // an empty list.
    const Case cases[] = {
        {"runs and a gap", Addresses({1, 2, 3, 7, 20, 21}), true,
         {"PipeElbowTop", "PipeStraight", "PipeElbowBot", "5-LonelyIP", "PipeElbowTop", "PipeElbowBot"}},
        {"descending", Addresses({21, 20, 7}), true, {"PipeElbowTop", "PipeElbowBot", "5-LonelyIP"}},
        {"pair", Addresses({5, 6}), true, {"PipeElbowTop", "PipeElbowBot"}},
        {"two apart", Addresses({5, 9}), true, {"6-LonelyIP", "6-LonelyIP"}},
        {"first then 40", Addresses({10, 40}), true, {"3-LonelyIP", "3-LonelyIP"}},
        {"first then 50", Addresses({10, 50}), true, {"1-LonelyIP", "1-LonelyIP"}},
        {"first then 12", Addresses({10, 12}), true, {"7-LonelyIP", "7-LonelyIP"}},
        {"not by address", Addresses({1, 2, 3, 7, 20, 21}), false,
         {"PipeElbowTop", "PipeStraight", "PipeElbowBot", "Blank17", "PipeElbowTop", "PipeElbowBot"}},
        {"neighbours out of order still join", Addresses({9, 3, 4, 30}), false,
         {"Blank17", "PipeElbowTop", "PipeElbowBot", "Blank17"}},
        // .40 stands between .10 and .11: its gap |10 - 11| - 2 is below 1, so it repeats the icon of .10.
        {"no gap repeats the last lonely icon", Addresses({10, 40, 11}), true,
         {"3-LonelyIP", "3-LonelyIP", "3-LonelyIP"}},
        {"no lonely icon yet gives the blank", Addresses({10, 10}), true, {"Blank17", "Blank17"}},
        {"empty group", QStringList(), true, {}},
        {"one device is left alone", Addresses({5}), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // IPPipes returns a vector, which is turned into a list so a whole case compares at once.
        const std::vector<QString> icons = AddressPipes::IPPipes(c.Addresses, c.SortedByIP);
        EXPECT_EQ(QStringList(icons.begin(), icons.end()), c.Icons);
    }
}

// Bands of LonelyIPIcon: 1 and 2 give 7-LonelyIP, 3 to 10 give 6, 11 to 20 give 5, 21 to 30 give
// 3, 31 and up give 1, and zero or below give no icon.
TEST(AddressPipes, LonelyIconsByGap)
{
    struct Case {
        int Gap;
        const char* Key; // "" for none
    };
    const Case cases[] = {{-3, ""}, {0, ""},           {1, "7-LonelyIP"},  {2, "7-LonelyIP"},
                          {3, "6-LonelyIP"}, {10, "6-LonelyIP"}, {11, "5-LonelyIP"}, {20, "5-LonelyIP"},
                          {21, "3-LonelyIP"}, {30, "3-LonelyIP"}, {31, "1-LonelyIP"}, {253, "1-LonelyIP"}};
    for (const Case& c : cases)
        EXPECT_EQ(AddressPipes::LonelyIPIcon(c.Gap).value_or(QString()), QString::fromLatin1(c.Key)) << c.Gap;
}

} // namespace
