// Address cells and their web icons come from scans, so a click turns outside text into a link.
// A link exists only for a strict dotted quad with an http or https scheme chosen by the icon and
// the button; it is exactly scheme://address/, with nothing the desktop could read as credentials,
// a port, a path, a query or a fragment, and it reads back the same. Whether a click may act
// depends on time the way the browser promises: a click allowed now stays allowed later.
//
// The input holds the scheme, the icon key and the cell text, separated by NUL bytes, then the
// button; missing parts are empty. The same bytes also drive the click-timing rule.

#include "FuzzInput.h"

#include "browser/WebLinks.h"
#include "core/IP_Addresses.h"
#include "core/Shell.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

namespace {

using WebLinks::ClickButton;

void CheckLink(const std::optional<QUrl>& link, const QString& scheme, const QString& address)
{
    const bool strict = IP_Addresses::ParseDottedQuad(address).has_value();
    const bool knownScheme = scheme == u"http" || scheme == u"https";
    FuzzInput::Require(link.has_value() == (strict && knownScheme), "a link exactly for a strict address and http(s)");
    if (!link)
        return;
    const QUrl& url = *link;
    FuzzInput::Require(url.scheme() == scheme && url.host() == address && url.path() == u"/",
                       "the link is the scheme, the address and the root");
    FuzzInput::Require(url.userInfo().isEmpty() && url.port() == -1 && !url.hasQuery() && !url.hasFragment(),
                       "no credentials, port, query or fragment");
    FuzzInput::Require(url.toString() == scheme + QStringLiteral("://") + address + u'/', "the link reads as written");
    FuzzInput::Require(Shell::IsOpenableLink(url), "the desktop opener takes the link");
    const QUrl reread = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    FuzzInput::Require(reread.isValid() && reread == url, "the encoded link reads back the same");
}

void CheckClick(const QString& cell, const QString& icon, ClickButton button)
{
    const auto scheme = WebLinks::AddressLinkScheme(icon, button);
    const bool webIcon = icon == u"HTTP9x17" || icon == u"HTTPS9x17" || icon == u"HTTPHTTPS9x17";
    FuzzInput::Require(scheme.has_value() == (webIcon && button != ClickButton::Other),
                       "a scheme only for a web icon and the left or right button");
    if (scheme) {
        const bool both = icon == u"HTTPHTTPS9x17";
        const QString preferred = button == ClickButton::Left ? QStringLiteral("http") : QStringLiteral("https");
        const QString only = icon == u"HTTP9x17" ? QStringLiteral("http") : QStringLiteral("https");
        FuzzInput::Require(*scheme == (both ? preferred : only), "left prefers http, right https, one offered wins");
    }
    const auto link = WebLinks::AddressClickLink(cell, icon, button);
    if (scheme)
        CheckLink(link, *scheme, cell);
    else
        FuzzInput::Require(!link, "no scheme, no link");
    FuzzInput::Require(!WebLinks::Launch(std::nullopt), "no link opens nothing");
    if (!icon.isEmpty() && icon != u"Blank17")
        FuzzInput::Require(WebLinks::IsLinkCell(QStringLiteral("NBIP"), icon, false), "address cells with an icon are links");
}

// Ticks are the program clock's: monotonic, never negative.
void CheckTiming(FuzzedDataProvider& input)
{
    constexpr std::int64_t Day = 86'400'000;
    const bool onAddress = input.ConsumeBool();
    const std::int64_t lastLaunch = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::int64_t>(1, Day);
    const std::int64_t hoverStart = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::int64_t>(1, Day);
    const std::int64_t now = input.ConsumeIntegralInRange<std::int64_t>(0, 2 * Day);
    const std::int64_t later = now + input.ConsumeIntegralInRange<std::int64_t>(0, Day);
    const bool allowed = WebLinks::ClickAllowed(onAddress, now, hoverStart, lastLaunch);
    if (allowed) {
        FuzzInput::Require(WebLinks::ClickAllowed(onAddress, later, hoverStart, lastLaunch), "an allowed click stays allowed");
        FuzzInput::Require(WebLinks::ClickAllowed(false, now, hoverStart, lastLaunch), "other columns need no hover");
        FuzzInput::Require(lastLaunch == 0 || now - lastLaunch >= 5000, "five seconds after the last launch");
        FuzzInput::Require(!onAddress || (hoverStart != 0 && now - hoverStart >= 500), "half a second of hover on addresses");
    }
    if (lastLaunch != 0 && now >= lastLaunch && now - lastLaunch < 5000)
        FuzzInput::Require(!allowed, "no second launch within five seconds");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const auto part = [&](qsizetype i) { return i < parts.size() ? QString::fromUtf8(parts[i]) : QString(); };
    const QString scheme = part(0);
    const QString icon = part(1);
    const QString cell = part(2);
    const int buttonByte = parts.size() > 3 && !parts[3].isEmpty() ? quint8(parts[3][0]) : 0;
    const ClickButton buttons[] = {ClickButton::Left, ClickButton::Right, ClickButton::Other};

    CheckLink(WebLinks::AddressLink(scheme, cell), scheme, cell);
    CheckLink(WebLinks::AddressLink(scheme, icon), scheme, icon);
    for (const ClickButton button : buttons)
        CheckClick(cell, icon, button);
    // The web icons themselves, with the cell text as the address.
    static const QString icons[] = {QStringLiteral("HTTP9x17"), QStringLiteral("HTTPS9x17"), QStringLiteral("HTTPHTTPS9x17")};
    CheckClick(cell, icons[buttonByte % 3], buttons[(buttonByte / 3) % 3]);
    CheckClick(scheme, icons[buttonByte % 3], buttons[(buttonByte / 3) % 3]);

    FuzzedDataProvider input(data, size);
    CheckTiming(input);
    return 0;
}
