/*
 * Checks GroupCaptions::GroupCaption against a table of group prefix, device count and unpingable
 * count, each paired with the exact caption it must produce.
 */
#include "browser/GroupCaptions.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupCaptions, Captions)
{
    struct Case {
        QString Prefix;
        std::int32_t Devices;
        std::int32_t Unpingable;
        QString Caption;
    };
    // Only a count of 1 takes the singular "device", a zero unpingable count drops that part, and
    // negative counts are printed unchanged.
    const Case cases[] = {
        {"192.168.1.", 1, 0, "192.168.1.x (1 device)"},
        {"192.168.1.", 0, 0, "192.168.1.x (0 devices)"},
        {"192.168.1.", 2, 0, "192.168.1.x (2 devices)"},
        {"10.0.0.", 12, 3, "10.0.0.x (12 devices, 3 unpingable)"},
        {"192.168.1.", 1, 1, "192.168.1.x (1 device, 1 unpingable)"},
        {"10.1.1.", -1, -2, "10.1.1.x (-1 devices, -2 unpingable)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupCaptions::GroupCaption(c.Prefix, c.Devices, c.Unpingable), c.Caption);
}

} // namespace
