#include "browser/WebLinks.h"

#include "core/IP_Addresses.h"
#include "core/Shell.h"

#include <QStringList>

namespace WebLinks {

namespace {

constexpr qsizetype LongestHostName = 253;
constexpr qsizetype LongestHostLabel = 63;
constexpr qsizetype LongestShareName = 80;

bool IsAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Labels of letters, digits, hyphens and underscores joined by single dots; no label starts or
// ends with a hyphen. Underscores are not DNS but NetBIOS names carry them ("FILE_SRV01"), and
// the share a NetBIOS scan finds is reached by that name.
bool IsPlainHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > LongestHostName)
        return false;
    for (const QString& label : host.split(u'.')) {
        if (label.isEmpty() || label.size() > LongestHostLabel || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label) {
            if (!IsAsciiAlnum(c) && c != u'-' && c != u'_')
                return false;
        }
    }
    return true;
}

// Letters, digits, "_", "-", "$", "." and inner blanks ("Shared Docs", "C$"). The name becomes one
// path segment of the link, so nothing that QUrl or the desktop would read as structure may
// appear: no separators, "%", "?", "#", "@", ":", no "..", no control or other characters. A
// leading dot, or a blank at either end, is refused: such names are mistyped or disguised.
bool IsPlainShareName(const QString& share)
{
    if (share.isEmpty() || share.size() > LongestShareName || share.front() == u'.' || share.front() == u' '
        || share.back() == u' ' || share.contains(QStringLiteral("..")))
        return false;
    for (QChar c : share) {
        if (!IsAsciiAlnum(c) && c != u'_' && c != u'-' && c != u'$' && c != u'.' && c != u' ')
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> AddressLinkScheme(const QString& extraIconKey, ClickButton button)
{
    const QString http = QStringLiteral("http");
    const QString https = QStringLiteral("https");
    if (button == ClickButton::Left) {
        if (extraIconKey == u"HTTPS9x17")
            return https;
        if (extraIconKey == u"HTTPHTTPS9x17" || extraIconKey == u"HTTP9x17")
            return http;
    } else if (button == ClickButton::Right) {
        if (extraIconKey == u"HTTPHTTPS9x17" || extraIconKey == u"HTTPS9x17")
            return https;
        if (extraIconKey == u"HTTP9x17")
            return http;
    }
    return std::nullopt;
}

std::optional<QUrl> AddressLink(const QString& scheme, const QString& address)
{
    if ((scheme != u"http" && scheme != u"https") || !IP_Addresses::ParseDottedQuad(address))
        return std::nullopt;
    QUrl url;
    url.setScheme(scheme);
    url.setHost(address);
    url.setPath(QStringLiteral("/"));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> AddressClickLink(const QString& cellText, const QString& extraIconKey, ClickButton button)
{
    const auto scheme = AddressLinkScheme(extraIconKey, button);
    if (!scheme)
        return std::nullopt;
    return AddressLink(*scheme, cellText);
}

std::optional<QUrl> ShareLink(const QString& cellText)
{
    QString text = cellText;
    if (text.startsWith(QStringLiteral("\\\\")))
        text.remove(0, 2);
    text.replace(u'\\', u'/');
    const QStringList parts = text.split(u'/');
    if (parts.size() > 2 || !IsPlainHostName(parts[0]))
        return std::nullopt;
    if (parts.size() == 2 && !IsPlainShareName(parts[1]))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(parts[0]);
    url.setPath(QStringLiteral("/") + (parts.size() == 2 ? parts[1] : QString()));
    // QUrl reads a host of numbers as an IPv4 address in the classic parser's forms ("2" is
    // 0.0.0.2, "010.0.0.7" is 8.0.0.7, "0x7f.1" is 127.0.0.1): the link would go elsewhere than
    // the text says. Only hosts QUrl keeps as written (lower case aside) are taken.
    if (!url.isValid() || url.host().isEmpty() || url.host() != parts[0].toLower())
        return std::nullopt;
    return url;
}

bool IsLinkCell(const QString& columnKey, const QString& extraIconKey, bool valueEmpty)
{
    if (columnKey == u"NBIP")
        return !extraIconKey.isEmpty() && extraIconKey != u"Blank17";
    if (columnKey == u"NBAccessBy")
        return !valueEmpty;
    return false;
}

bool ClickAllowed(bool onAddressColumn, std::int64_t now, std::int64_t hoverStart, std::int64_t lastLaunch)
{
    if (onAddressColumn && (hoverStart == 0 || now - hoverStart < 500))
        return false;
    return lastLaunch == 0 || now - lastLaunch >= 5000;
}

bool Launch(const std::optional<QUrl>& link)
{
    return link && Shell::Current().OpenLink(*link);
}

} // namespace WebLinks
