// "Best Accessible By" texts reported by devices turned into share links: whatever the text holds,
// a link is an smb link to the text's own host and share, with nothing the desktop could read as
// credentials, a port, a query, a fragment or a deeper path, and it reads back the same.

#include "FuzzInput.h"

#include "browser/WebLinks.h"
#include "core/Shell.h"

#include <QStringList>

namespace {

void Check(const QString& text)
{
    const std::optional<QUrl> link = WebLinks::ShareLink(text);
    if (!link)
        return;
    const QUrl& url = *link;
    FuzzInput::Require(url.scheme() == u"smb", "only smb links");
    FuzzInput::Require(url.userInfo().isEmpty() && url.port() == -1, "no credentials and no port");
    FuzzInput::Require(!url.hasQuery() && !url.hasFragment(), "no query and no fragment");
    FuzzInput::Require(Shell::IsOpenableLink(url), "the desktop opener takes the link");

    QString cell = text;
    if (cell.startsWith(QStringLiteral("\\\\")))
        cell.remove(0, 2);
    cell.replace(u'\\', u'/');
    const QStringList parts = cell.split(u'/');
    FuzzInput::Require(parts.size() <= 2, "host and at most a share");
    FuzzInput::Require(url.host() == parts[0].toLower(), "the host of the text");
    const QString path = url.path(QUrl::FullyDecoded);
    FuzzInput::Require(path == u'/' + (parts.size() == 2 ? parts[1] : QString()), "the share of the text");
    FuzzInput::Require(!path.contains(QStringLiteral("..")) && path.lastIndexOf(u'/') == 0, "one path level");

    const QUrl reread = QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode);
    FuzzInput::Require(reread.isValid() && reread == url, "the encoded link reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsUtf8(data, size));
    Check(FuzzInput::AsLatin1(data, size));
    return 0;
}
