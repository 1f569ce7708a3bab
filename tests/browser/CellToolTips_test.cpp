/*
 * Tests the tooltips of the browser grid. It covers which cells and headers get a tip and the
 * status, address, device-type, age and scan-difficulty tips built from a row's cell values. It
 * also covers how CellToolTip picks a tip by column key, and how ToolTipRichText turns a tip into
 * escaped rich text with the title in bold.
 */
#include "browser/CellToolTips.h"

#include <gtest/gtest.h>

using CellToolTips::TipIcon;
using CellToolTips::ToolTip;

namespace {

TEST(CellToolTips, HeaderHintOnlyForTipColouredHeadersWhileTipsAreOn)
{
    // The hint needs both flags true; either one false gives no tip.
    const auto tip = CellToolTips::HeaderToolTip(true, true);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->Icon, TipIcon::Information);
    EXPECT_TRUE(tip->Title.isEmpty());
    EXPECT_TRUE(tip->Text.startsWith(u"Mouse over any cell with data"));
    EXPECT_FALSE(CellToolTips::HeaderToolTip(false, true));
    EXPECT_FALSE(CellToolTips::HeaderToolTip(true, false));
}

TEST(CellToolTips, WhichCellsGetTips)
{
    struct Case {
        bool TipsOn;
        int Row;
        bool Blue;
        int Level;
        bool Wanted;
    };
    // Tips off or row 0 give no tip. A blue cell gets one at level 1 but not at level 0, while a
    // plain cell gets one at level 0.
    const Case cases[] = {
        {true, 3, true, 1, true},  {true, 3, true, 0, false}, {true, 3, false, 0, true},
        {false, 3, true, 1, false}, {true, 0, true, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellToolTips::WantsCellTip(c.TipsOn, c.Row, c.Blue, c.Level), c.Wanted)
            << c.TipsOn << c.Row << c.Blue << c.Level;
}

TEST(CellToolTips, StatusTipsFollowTheNBOnState)
{
    struct Case {
        Value NBOn;
        const char16_t* Starts;
    };
    // NBOn picks the text by its type and content. Text 1 or 2 means a device, 4 a phantom, true a
    // ping reply, and false or no value offline. Empty text or a number means the scan is still
    // running.
    const Case cases[] = {
        {Value(u"1"), u"There seems to be a device at this IP address"},
        {Value(u"2"), u"There seems to be a device at this IP address"},
        {Value(u"4"), u"Known as a 'Phantom'"},
        {Value(true), u"Discovered using a normal ICMP Ping."},
        {Value(false), u"Device seems to be offine."},
        {Value(), u"Device seems to be offine."},
        {Value(u""), u"Please wait until this device has finished scanning."},
        {Value(std::int32_t(3)), u"Please wait until this device has finished scanning."},
    };
    for (const Case& c : cases) {
        const ToolTip tip = CellToolTips::StatusToolTip(c.NBOn, QStringLiteral("NAS-1"));
        EXPECT_TRUE(tip.Text.startsWith(QString::fromUtf16(c.Starts))) << tip.Text.toStdString();
        // In every one of these cases the machine name is the title and the icon is Information.
        EXPECT_EQ(tip.Title, QStringLiteral("NAS-1"));
        EXPECT_EQ(tip.Icon, TipIcon::Information);
    }
    // With no machine name the tip is still made, and its text has four paragraphs split by blank
    // lines.
    const ToolTip ruby = CellToolTips::StatusToolTip(Value(u"1"), QString());
    EXPECT_EQ(ruby.Text.count(QStringLiteral("\r\n\r\n")), 3);
}

TEST(CellToolTips, AddressTipsByWebIconAndProbe)
{
    struct Case {
        const char* Icon;
        bool Probing;
        const char* Title;
        const char16_t* First;
    };
    // The HTTP icon gives the link tip. A blank icon gives a wait text while probing and a no-GUI
    // text after.
    const Case cases[] = {
        {"HTTP9x17", true, "Device Web GUI (opens default browser)", u"Click to visit via HTTP"},
        {"Blank17", true, "Device Web GUI", u"This IP is still being scanned.  Please wait until complete."},
        {"Blank17", false, "No Web GUI", u"There doesn't appear to be either an HTTP"},
    };
    // Each address tip ends with this text about the brackets and the lonely-address icons.
    const QString tail = QStringLiteral("\r\n\r\nBrackets indicate sequential IPs at-a-glance to aid in basic IP "
                                        "management.\r\nThe amount of Open (or available) IPs surrounding "
                                        "non-sequential IPs is indicated by icons of various height.");
    for (const Case& c : cases) {
        const ToolTip tip = CellToolTips::AddressToolTip(QString::fromLatin1(c.Icon), c.Probing);
        EXPECT_EQ(tip.Title, QString::fromLatin1(c.Title));
        EXPECT_TRUE(tip.Text.startsWith(QString::fromUtf16(c.First)));
        EXPECT_TRUE(tip.Text.endsWith(tail));
    }
}

// The header text passed in becomes the title; the body and the Warning icon are fixed.
TEST(CellToolTips, DeviceTypeTipIsAWarning)
{
    const ToolTip tip = CellToolTips::DeviceTypeToolTip(QStringLiteral("Device Type"));
    EXPECT_EQ(tip.Icon, TipIcon::Warning);
    EXPECT_EQ(tip.Title, QStringLiteral("Device Type"));
    EXPECT_EQ(tip.Text, QStringLiteral("This feature attempts to identify the Device Type and is highly "
                                       "experimental.\r\n\r\nNew technology is under development to identify "
                                       "devices more effectively.\r\nPlease do not report inaccuracies at this "
                                       "time."));
}

TEST(CellToolTips, MacDateTipsByAccuracy)
{
    struct Case {
        Value Accuracy;
        Value Year;
        QString First;
    };
    // Accuracy must match exactly, so lower-case ok or no value gives back the grid text passed
    // in. The year may be text or a number, and the age is the given current year minus it. Made
    // after and Unknown give no age.
    const Case cases[] = {
        {Value(u"OK"), Value(u"2010"), "This network device was most likely manufactured in 2010 (16 year(s) ago)"},
        {Value(u"Probably"), Value(std::int32_t(2020)),
         "This network device was probably manufactured around 2020 (6 year(s) ago?)"},
        {Value(u"Maybe"), Value(u"2026"), "This network device may have been manufactured around 2026 (0 year(s) ago?)"},
        {Value(u"Made after"), Value(u"2001"),
         "Manufactured year could not be determined, but it should have been made some time after the year 2001"},
        {Value(u"Unknown"), Value(u""), "Manufactured year could not be determined and is therefore unknown."},
        {Value(u"ok"), Value(u"2010"), "grid text"},
        {Value(), Value(), "grid text"},
    };
    for (const Case& c : cases) {
        const ToolTip tip = CellToolTips::MacDateToolTip(c.Accuracy, c.Year, 2026, QStringLiteral("grid text"));
        EXPECT_EQ(tip.Title, QStringLiteral("Estimated Age Detection"));
        // Each age tip, whatever its first paragraph, ends with the experimental note.
        EXPECT_EQ(tip.Text, c.First + QStringLiteral("\r\n\r\nEstimated Age Detection in Quarvelin is currently "
                                                     "experimental."));
    }
}

TEST(CellToolTips, ScanEaseTips)
{
    struct Case {
        Value Ease;
        const char* Title; // nullptr: no tip
    };
    // Only the five exact words give a tip; lower-case extreme and no value give none.
    const Case cases[] = {
        {Value(u"Low"), "Low Scan Difficulty"},         {Value(u"Medium"), "Medium Scan Difficulty"},
        {Value(u"High"), "High Scan Difficulty"},       {Value(u"Very High"), "Very High Scan Difficulty"},
        {Value(u"Extreme"), "Extreme Scan Difficulty"}, {Value(u"extreme"), nullptr},
        {Value(), nullptr},
    };
    for (const Case& c : cases) {
        const auto tip = CellToolTips::ScanEaseToolTip(c.Ease);
        ASSERT_EQ(tip.has_value(), c.Title != nullptr) << c.Ease.ToText().toStdString();
        if (tip) {
            EXPECT_EQ(tip->Title, QString::fromLatin1(c.Title));
            EXPECT_EQ(tip->Icon, TipIcon::None);
            // Each scan-difficulty tip has no icon and two paragraphs.
            EXPECT_EQ(tip->Text.count(QStringLiteral("\r\n\r\n")), 1);
        }
    }
    EXPECT_TRUE(CellToolTips::ScanEaseToolTip(Value(u"Low"))->Text.endsWith(
        QStringLiteral("\r\n\r\nSimilar software may return similar results.")));
}

TEST(CellToolTips, ColumnsPickTheirTip)
{
    // One set of cells serves every column, so each case shows only which tip the column key
    // picks.
    CellToolTips::TipCells cells;
    cells.NBOn = Value(true);
    cells.MachineName = QStringLiteral("PC-7");
    cells.AddressExtraIcon = QStringLiteral("Blank17");
    cells.DeviceTypeHeader = QStringLiteral("Device Type");
    cells.MacDateAccuracy = Value(u"Unknown");
    cells.ScanEase = Value(u"High");
    struct Case {
        const char* Column;
        const char* Title; // nullptr: no tip
    };
    // MachineNameNB and NBScanStat both give the status tip titled by the machine name. NBIP gives
    // the address tip for the blank icon, and columns without a tip give none.
    const Case cases[] = {
        {"MachineNameNB", "PC-7"},    {"NBScanStat", "PC-7"},
        {"NBIP", "No Web GUI"},       {"NBDevDispType", "Device Type"},
        {"NBMacDate", "Estimated Age Detection"}, {"NBScanEase", "High Scan Difficulty"},
        {"NBOSNew", nullptr},         {"NBAccessBy", nullptr},
    };
    for (const Case& c : cases) {
        const auto tip = CellToolTips::CellToolTip(QString::fromLatin1(c.Column), cells, 2026, QString());
        ASSERT_EQ(tip.has_value(), c.Title != nullptr) << c.Column;
        if (tip) {
            EXPECT_EQ(tip->Title, QString::fromLatin1(c.Title)) << c.Column;
        }
    }
}

TEST(CellToolTips, OutsideTextShowsAsPlainText)
{
    // A device name comes from the network; markup in it must not be interpreted.
    const ToolTip tip = CellToolTips::StatusToolTip(Value(true), QStringLiteral("<img src=x>&amp;<b>"));
    // Title and text are HTML-escaped, even an already escaped &amp;, and the title is put in bold
    // before the text.
    const QString html = CellToolTips::ToolTipRichText(tip);
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>&lt;img src=x&gt;&amp;amp;&lt;b&gt;</b>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("Discovered using a normal ICMP Ping.</qt>")));
    // With no title only the text is wrapped in qt tags, and each CR LF becomes a br tag.
    const QString noTitle = CellToolTips::ToolTipRichText(ToolTip{QString(), QStringLiteral("a\r\nb"), TipIcon::None});
    EXPECT_EQ(noTitle, QStringLiteral("<qt>a<br>b</qt>"));
}

} // namespace
