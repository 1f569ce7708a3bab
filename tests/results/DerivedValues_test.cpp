// The values a device row works out from its record: each rule as a table of cases, the mended
// ones (hops for every TTL, whole port entries, whole words, the address list) included.

#include "results/DerivedValues.h"

#include "scanner/DeviceGuess.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace DerivedValues;

// Empty edition, service pack 0 and bits 0 are each left out, so "Windows XP" with pack 3 and bits
// 0 gives "Windows XP SP3", and an empty name with nothing else gives empty text.
TEST(OSCombinedText, AddsEditionServicePackAndBitsOnlyWhenGiven)
{
    struct Case {
        QString LongOS, Edition;
        int ServicePack, Bits;
        QString Expected;
    };
    // The parts always join in the order name, edition, "SP" pack, "(bits-bit)", each after a
    // single space.
    const std::vector<Case> cases{
        {u"Windows 7"_qs, u"Professional"_qs, 1, 64, u"Windows 7 Professional SP1 (64-bit)"_qs},
        {u"Windows 7"_qs, u"Professional"_qs, 0, 0, u"Windows 7 Professional"_qs},
        {u"Linux"_qs, QString(), 0, 32, u"Linux (32-bit)"_qs},
        {u"Windows XP"_qs, QString(), 3, 0, u"Windows XP SP3"_qs},
        {QString(), QString(), 0, 0, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OSCombinedText(c.LongOS, c.Edition, c.ServicePack, c.Bits), c.Expected) << c.Expected.toStdString();
}

// Only the general types are changed, and by exact spelling: "laptop" in lower case and "Server"
// keep their text even with a VM and the Windows flag set.
TEST(RefinedDeviceType, OnlyTheFourGeneralTypesAreSharpened)
{
    struct Case {
        QString Type, VM, LongOS;
        bool WinPC;
        QString Expected;
    };
    // With a VM, an OS naming Windows as a whole word in any case gives "Windows VM", any other OS
    // text gets " VM" appended, and an empty or "Unknown" OS gives "Unknown VM", except that a
    // laptop without an OS keeps "Laptop". Without a VM only the Windows flag counts, never the OS
    // text.
    const std::vector<Case> cases{
        // A virtual machine is named after its system.
        {u"Linux PC"_qs, u"VMware"_qs, u"Windows Server 2019"_qs, false, u"Windows VM"_qs},
        {u"Unknown"_qs, u"VMware"_qs, u"WINDOWS 10"_qs, false, u"Windows VM"_qs},
        {u"Linux PC"_qs, u"VMware"_qs, u"Ubuntu 22.04"_qs, false, u"Ubuntu 22.04 VM"_qs},
        {u"Unknown"_qs, u"VMware"_qs, QString(), false, u"Unknown VM"_qs},
        {u"Unknown"_qs, u"VMware"_qs, u"Unknown"_qs, false, u"Unknown VM"_qs},
        {u"Laptop"_qs, u"VMware"_qs, QString(), false, u"Laptop"_qs},
        // "win" inside another word names no Windows.
        {u"Linux PC"_qs, u"VMware"_qs, u"Darwin 23.1"_qs, false, u"Darwin 23.1 VM"_qs},
        {u"Unknown"_qs, u"VirtualBox"_qs, u"Winbond firmware"_qs, false, u"Winbond firmware VM"_qs},
        // A Windows machine that is no VM.
        {u"Laptop"_qs, QString(), QString(), true, u"Windows Laptop"_qs},
        {u"Linux PC"_qs, QString(), QString(), true, u"Windows PC"_qs},
        {u"Unknown"_qs, QString(), QString(), true, u"Windows PC"_qs},
        {u"Windows PC"_qs, QString(), QString(), true, u"Windows PC"_qs},
        {u"Linux PC"_qs, QString(), u"Windows"_qs, false, u"Linux PC"_qs},
        // Every other type stays.
        {u"Server"_qs, u"VMware"_qs, u"Windows Server 2019"_qs, true, u"Server"_qs},
        {u"Printer"_qs, QString(), QString(), true, u"Printer"_qs},
        {u"laptop"_qs, QString(), QString(), true, u"laptop"_qs},
    };
    // The failure message names type and OS, since several cases share one expected value.
    for (const Case& c : cases)
        EXPECT_EQ(RefinedDeviceType(c.Type, c.VM, c.LongOS, c.WinPC), c.Expected)
            << c.Type.toStdString() << " / " << c.LongOS.toStdString();
}

// Accuracy 80 adds " (80%)" while 0 and 100 add nothing, and "Unknown" never gets it. " VM" goes
// after any accuracy, but a type already ending in VM, in any case, gets no second one, and its
// accuracy still follows.
TEST(DeviceTypeDisplay, AccuracyAndVirtualMachineSuffixes)
{
    struct Case {
        QString Type;
        int Accuracy;
        QString VM, Expected;
    };
    // "Server (80%) VM" against "Windows VM (90%)" shows the suffix order depends on whether the
    // type itself names the VM.
    const std::vector<Case> cases{
        {u"Printer"_qs, 80, QString(), u"Printer (80%)"_qs},
        {u"Printer"_qs, 100, QString(), u"Printer"_qs},
        {u"Printer"_qs, 0, QString(), u"Printer"_qs},
        {u"Unknown"_qs, 40, QString(), u"Unknown"_qs},
        {u"Server"_qs, 0, u"VMware"_qs, u"Server VM"_qs},
        {u"Server"_qs, 80, u"VMware"_qs, u"Server (80%) VM"_qs},
        {u"Windows VM"_qs, 90, u"VMware"_qs, u"Windows VM (90%)"_qs},
        {u"Unknown vm"_qs, 0, u"Xen"_qs, u"Unknown vm"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceTypeDisplay(c.Type, c.Accuracy, c.VM), c.Expected) << c.Expected.toStdString();
}

// The initial TTL is the smallest of 32, 64, 128 and 255 not below the seen TTL, and hops are
// initial minus TTL plus one: 100 gives 128 and 128 - 100 + 1 = 29 hops. Values outside 1 to 255
// give no hop count.
TEST(EstimatedHops, EveryTTLHasAnInitialValue)
{
    struct Case {
        int TTL;
        std::optional<int> Initial, Hops;
    };
    const std::vector<Case> cases{
        {1, 32, 32},    {32, 32, 1},    {33, 64, 32},  {64, 64, 1},    {65, 128, 64}, {100, 128, 29},
        {101, 128, 28}, {125, 128, 4},  {128, 128, 1}, {129, 255, 127}, {200, 255, 56}, {201, 255, 55},
        {255, 255, 1},  {0, {}, {}},    {-1, {}, {}},  {256, {}, {}},
    };
    for (const Case& c : cases) {
        // value_or(-1) means InitialTTLOf must return -1 for 0, -1 and 256.
        EXPECT_EQ(InitialTTLOf(c.TTL), c.Initial.value_or(-1)) << c.TTL;
        EXPECT_EQ(EstimatedHops(c.TTL), c.Hops) << c.TTL;
    }
}

// Each case pairs a MAC date and accuracy word with the icon key, the MacDate value and the
// accuracy word the hint must carry.
TEST(AgeHintOf, TheMacDateAndItsAccuracyWord)
{
    const OleDate made2015 = *OleDate::FromParts(2015, 6, 1);
    const OleDate made1998 = *OleDate::FromParts(1998, 3, 1);
    // The limit day itself counts as old: it reads like 1998, not like 2015.
    const OleDate limit(AgeHintLimitDay);
    struct Case {
        const char* Name;
        OleDate Date;
        QString Word;
        QString Icon;
        Value MacDate;
        std::optional<QString> Accuracy;
    };
    // A date after the limit yields its year as a double and keeps the word; a known word picks
    // its own icon and any other word the Unknown16 icon. An old date turns "OK" into a "Made
    // after" hint with the year 2000 as a 16-bit number. The word "Unknown" or a zero date gives
    // the text "Unknown", and with an old or zero date no accuracy at all.
    const std::vector<Case> cases{
        {"ok", made2015, u"OK"_qs, u"AgeOK16"_qs, Value(2015.0), u"OK"_qs},
        {"probably", made2015, u"Probably"_qs, u"AgeProbably16"_qs, Value(2015.0), u"Probably"_qs},
        {"maybe", made2015, u"Maybe"_qs, u"AgeMaybe16"_qs, Value(2015.0), u"Maybe"_qs},
        {"made after", made2015, u"Made after"_qs, u"AgeGreaterThan16"_qs, Value(2015.0), u"Made after"_qs},
        {"unknown word", made2015, u"Unknown"_qs, u"Unknown16"_qs, Value(u"Unknown"_qs), u"Unknown"_qs},
        {"other word", made2015, u"Roughly"_qs, u"Unknown16"_qs, Value(2015.0), u"Roughly"_qs},
        {"old date", made1998, u"OK"_qs, u"AgeGreaterThan16"_qs, Value(std::int16_t{2000}), u"Made after"_qs},
        {"the limit day itself", limit, u"OK"_qs, u"AgeGreaterThan16"_qs, Value(std::int16_t{2000}), u"Made after"_qs},
        {"old date, unknown", made1998, u"Unknown"_qs, u"Unknown16"_qs, Value(u"Unknown"_qs), std::nullopt},
        {"no date", OleDate(), u"OK"_qs, u"Unknown16"_qs, Value(u"Unknown"_qs), std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh hint per case, so the three fields are checked against the same call.
        const AgeHint hint = AgeHintOf(c.Date, c.Word);
        EXPECT_EQ(hint.IconKey, c.Icon) << c.Name;
        EXPECT_EQ(hint.MacDate, c.MacDate) << c.Name;
        EXPECT_EQ(hint.Accuracy, c.Accuracy) << c.Name;
    }
}

// MentionsHttp is true whenever "HTTP" appears at all, even in "8080-HTTP". Http and Https need
// the whole entries "80-HTTP" and "443-HTTPS", the latter in any case, between commas, semicolons
// or spaces. A bracketed suffix such as "[401]" makes the entry no longer whole.
TEST(WebMarksOf, OnlyWholePortEntriesCount)
{
    struct Case {
        QString Ports;
        bool Mentions, Http, Https;
        QString Icon;
    };
    // The icon key follows the two flags only: both, one of them, or empty text when neither is
    // set, whatever MentionsHttp says.
    const std::vector<Case> cases{
        {u"22-SSH, 80-HTTP, 443-HTTPS"_qs, true, true, true, u"HTTPHTTPS9x17"_qs},
        {u"80-HTTP"_qs, true, true, false, u"HTTP9x17"_qs},
        {u"443-https;22-SSH"_qs, true, false, true, u"HTTPS9x17"_qs},
        {u"8080-HTTP"_qs, true, false, false, QString()},
        {u"180-HTTP, 8443-HTTPS"_qs, true, false, false, QString()},
        {u"80-HTTP[401], 443-HTTPS[tls]"_qs, true, false, false, QString()},
        {u"8080-HTTP 80-HTTP"_qs, true, true, false, u"HTTP9x17"_qs},
        {u"22-SSH, 139-NetBIOS"_qs, false, false, false, QString()},
        {QString(), false, false, false, QString()},
    };
    for (const Case& c : cases) {
        const WebMarks m = WebMarksOf(c.Ports);
        EXPECT_EQ(m.MentionsHttp, c.Mentions) << c.Ports.toStdString();
        EXPECT_EQ(m.Http, c.Http) << c.Ports.toStdString();
        EXPECT_EQ(m.Https, c.Https) << c.Ports.toStdString();
        EXPECT_EQ(WebIconKey(m), c.Icon) << c.Ports.toStdString();
    }
}

// Addresses are joined with ", " and empty entries are skipped wherever they stand, so a list that
// is empty or holds only empty entries gives empty text.
TEST(IPListText, KeepsEveryAddressWhole)
{
    struct Case {
        QStringList IPs;
        QString Expected;
    };
    const std::vector<Case> cases{
        {{u"10.0.0.5"_qs, u"192.168.7.5"_qs, QString()}, u"10.0.0.5, 192.168.7.5"_qs},
        {{u"10.0.0.5"_qs, QString()}, u"10.0.0.5"_qs},
        {{QString()}, QString()},
        {{}, QString()},
        // Without the trailing empty element nothing is cut off the last address.
        {{u"10.0.0.5"_qs, u"192.168.7.15"_qs}, u"10.0.0.5, 192.168.7.15"_qs},
        {{QString(), u"10.0.0.5"_qs, QString(), u"10.0.0.6"_qs}, u"10.0.0.5, 10.0.0.6"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IPListText(c.IPs), c.Expected) << c.Expected.toStdString();
}

// Only the exact text "Ping" gets its time as " (N ms)", so "ping" stays as it is. Only "ARP" gets
// the offline icon; every other method shown, "TCP" included, gets the online one.
TEST(DiscoveryMethod, PingShowsItsTimeAndTheNeighbourTableTheOfflineUser)
{
    EXPECT_EQ(DiscoveryMethodText(u"Ping"_qs, u"3"_qs), u"Ping (3 ms)");
    EXPECT_EQ(DiscoveryMethodText(u"ARP"_qs, u"3"_qs), u"ARP");
    EXPECT_EQ(DiscoveryMethodText(u"ping"_qs, u"3"_qs), u"ping");
    EXPECT_EQ(DiscoveryMethodIconKey(u"ARP"_qs), u"user-offline");
    EXPECT_EQ(DiscoveryMethodIconKey(u"Ping"_qs), u"user-online");
    EXPECT_EQ(DiscoveryMethodIconKey(u"TCP"_qs), u"user-online");
}

// With the flag set, " Unpingable?" is appended unless the status already says unpingable, so
// "Device UNPINGABLE" is not marked twice. With the flag cleared, every " Unpingable?" in that
// exact spelling is removed, so "A Unpingable? B Unpingable?" becomes "A B".
TEST(WithUnpingableMark, FollowsTheLatestState)
{
    struct Case {
        QString Status;
        bool Unpingable;
        QString Expected;
    };
    const std::vector<Case> cases{
        {u"Scan Complete"_qs, true, u"Scan Complete Unpingable?"_qs},
        {u"Scan Complete Unpingable?"_qs, true, u"Scan Complete Unpingable?"_qs},
        {u"Device UNPINGABLE"_qs, true, u"Device UNPINGABLE"_qs},
        {u"Scan Complete Unpingable?"_qs, false, u"Scan Complete"_qs},
        {u"A Unpingable? B Unpingable?"_qs, false, u"A B"_qs},
        {u"Scan Complete"_qs, false, u"Scan Complete"_qs},
        {u"still unpingable?"_qs, false, u"still unpingable?"_qs}, // only the mark's own spelling goes
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithUnpingableMark(c.Status, c.Unpingable), c.Expected) << c.Status.toStdString();
}

} // namespace
