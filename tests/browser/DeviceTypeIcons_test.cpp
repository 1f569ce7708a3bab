/*
 * Tests for DeviceTypeIcons, which maps a device type, its online state and subtype to a picture
 * key and then to a position in a picture list. Exact, case-sensitive type names give fixed keys,
 * some differing online and offline; types starting with Windows, Linux or Android share one key,
 * and an empty or unknown-VM type gives "Unknown16". Any other type is tried as the type name plus
 * "16" in the list, else "UnderCon16". The index is that key's position counting from 1, or 0 when
 * the list lacks the chosen key.
 */
#include "browser/DeviceTypeIcons.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(DeviceTypeIcons, KeyForEveryKindOfType)
{
    // The list holds "desktop16" and "Router16" only, for the fall-through rule.
    const DeviceTypeIcons::HasKeyFn hasKey = [](const QString& k) { return k == u"desktop16" || k == u"Router16"; };
    struct Case {
        QString Type;
        bool Online;
        QString SubType;
        QString Key;
    };
    // This subtype changes only the server's key; a desktop ignores it.
    const QString pdc = QStringLiteral("Primary Domain Controller");
    // Example: "NAS" is no fixed name and "NAS16" fails hasKey, so it gets "UnderCon16"; "Router"
    // finds "Router16".
    const Case cases[] = {
        {"Windows PC", true, "", "Windows"},
        {"Windows Laptop", false, "", "Windows"},
        {"Windows VM", true, "", "Windows"},
        {"Windows Linux", true, "", "Windows"},
        {"Linux PC", true, "", "Linux"},
        {"Unknown VM", true, "", "Unknown16"},
        {"Android Phone", true, "", "Android"},
        {"", true, "", "Unknown16"},
        {"Desktop", true, "", "WorkstationMonOn"},
        {"Desktop", false, "", "WorkstationMonOff"},
        {"Server", true, pdc, "ServerPDC"},
        {"Server", false, pdc, "ServerPDC"},
        {"Server", true, "", "ServerOn"},
        {"Server", false, "", "ServerOff"},
        {"Desktop", true, pdc, "WorkstationMonOn"},
        {"Laptop", true, "", "Laptop"},
        {"iPhone/iPad", true, "", "iPhone16"},
        {"iPhone", true, "", "iPhone16"},
        {"iPad", true, "", "iPad16"},
        {"IP Camera", true, "", "IPCam16"},
        {"iLO (HP)", true, "", "iLO16"},
        {"Media Player", true, "", "MediaPlayer16"},
        // Exact and case-sensitive: these fall to the list lookup.
        {"desktop", true, "", "desktop16"},
        {"SERVER", true, "", "UnderCon16"},
        {"Printer ", true, "", "UnderCon16"},
        {"Router", true, "", "Router16"},
        {"NAS", true, "", "UnderCon16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type.toStdString() + (c.Online ? " online " : " offline ") + c.SubType.toStdString());
        EXPECT_EQ(DeviceTypeIcons::DevTypeIconKey(c.Type, c.Online, c.SubType, hasKey), c.Key);
    }
}

TEST(DeviceTypeIcons, IndexIsThePositionInTheListOrZero)
{
    KeyedImageList list(QSize(16, 16));
    AddPlainPictures(list, {"Blank16", "ServerOn", "UnderCon16", "NAS16"});

    // "ServerOn" is second in the list, after "Blank16", so 2.
    EXPECT_EQ(DeviceTypeIcons::DevTypeIconIndex(u"Server"_qs, true, QString(), list), 2);
    EXPECT_EQ(DeviceTypeIcons::DevTypeIconIndex(u"NAS"_qs, true, QString(), list), 4);
    // "Router16" is missing, so the fall-back "UnderCon16" is used, at 3.
    EXPECT_EQ(DeviceTypeIcons::DevTypeIconIndex(u"Router"_qs, true, QString(), list), 3);
    // A key the list lacks (an older list file) gives 0, not the fall-back icon.
    EXPECT_EQ(DeviceTypeIcons::DevTypeIconIndex(u"Server"_qs, false, QString(), list), 0);
    // "Windows" is a fixed key; its absence gives 0 rather than "UnderCon16".
    EXPECT_EQ(DeviceTypeIcons::DevTypeIconIndex(u"Windows PC"_qs, true, QString(), list), 0);
}

} // namespace
