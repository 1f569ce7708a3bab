#include "browser/DeviceTypeIcons.h"

#include "platform/imagelist/KeyedImageList.h"

#include <array>

namespace DeviceTypeIcons {

namespace {

struct TypeIcon {
    const char16_t* Type;
    const char16_t* Key;
};

// Checked first: the scanner writes these words inside longer types ("Windows PC", "Unknown VM").
// The order matters, "Windows" wins over "Linux" in a mixed text.
constexpr std::array<TypeIcon, 4> ContainedWords{{
    {u"Windows", u"Windows"},
    {u"Linux", u"Linux"},
    {u"Unknown", u"Unknown16"},
    {u"Android", u"Android"},
}};

// Whole types without an online state. "iPhone/iPad" is what older records hold for both devices.
constexpr std::array<TypeIcon, 16> ExactTypes{{
    {u"Laptop", u"Laptop"},
    {u"Switch", u"NetSwitch16"},
    {u"Printer", u"NetPrinter16"},
    {u"UPS", u"UPS16"},
    {u"iPhone/iPad", u"iPhone16"},
    {u"iPhone", u"iPhone16"},
    {u"iPad", u"iPad16"},
    {u"BlackBerry", u"BlackBerry16"},
    {u"PlayBook", u"PlayBook16"},
    {u"Mac", u"Mac16"},
    {u"VoIP", u"VoIP16"},
    {u"Firewall", u"Firewall16"},
    {u"IP Camera", u"IPCam16"},
    {u"iLO (HP)", u"iLO16"},
    {u"TiVo", u"TiVo16"},
    {u"Media Player", u"MediaPlayer16"},
}};

} // namespace

QString DevTypeIconKey(const QString& devType, bool online, const QString& subType, const HasKeyFn& hasKey)
{
    for (const TypeIcon& rule : ContainedWords)
        if (devType.contains(QStringView(rule.Type)))
            return QString::fromUtf16(rule.Key);
    if (devType.isEmpty())
        return QStringLiteral("Unknown16");
    if (devType == u"Desktop")
        return online ? QStringLiteral("WorkstationMonOn") : QStringLiteral("WorkstationMonOff");
    if (devType == u"Server") {
        if (subType == u"Primary Domain Controller")
            return QStringLiteral("ServerPDC");
        return online ? QStringLiteral("ServerOn") : QStringLiteral("ServerOff");
    }
    for (const TypeIcon& rule : ExactTypes)
        if (devType == QStringView(rule.Type))
            return QString::fromUtf16(rule.Key);

    // Any other type is its own key, so new types need only a picture in the list file.
    const QString ownKey = devType + QStringLiteral("16");
    if (hasKey && hasKey(ownKey))
        return ownKey;
    return QStringLiteral("UnderCon16");
}

int DevTypeIconIndex(const QString& devType, bool online, const QString& subType, const KeyedImageList& vbaIL16)
{
    const QString key = DevTypeIconKey(devType, online, subType,
                                       [&vbaIL16](const QString& k) { return vbaIL16.KeyExists(k); });
    return vbaIL16.Position(key);
}

} // namespace DeviceTypeIcons
