#include "browser/WebLinks.h"

#include "core/Shell.h"

#include <QStringList>

namespace WebLinks {

namespace {

bool IsAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Letters, digits and hyphens per label, labels joined by single dots; at most 253 characters.
bool IsPlainHostName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QString& label : host.split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (QChar c : label) {
            if (!IsAsciiAlnum(c) && c != u'-')
                return false;
        }
    }
    return true;
}

bool IsPlainShareName(const QString& share)
{
    if (share.isEmpty() || share.size() > 80 || share.front() == u'.')
        return false;
    for (QChar c : share) {
        if (!IsAsciiAlnum(c) && c != u'_' && c != u'-' && c != u'$' && c != u'.')
            return false;
    }
    return true;
}

} // namespace

bool IsDottedQuad(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int octet = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            octet = octet * 10 + (c.unicode() - u'0');
        }
        if (octet > 255)
            return false;
    }
    return true;
}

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
    if ((scheme != u"http" && scheme != u"https") || !IsDottedQuad(address))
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
    if (!url.isValid() || url.host().isEmpty())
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
