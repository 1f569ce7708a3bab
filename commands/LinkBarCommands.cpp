/*
 * Maps the link bar's button keys to actions: four keys open pages of the program's web site, one
 * asks for an update check and one shows the release history file. Any other key does nothing.
 */
#include "commands/LinkBarCommands.h"

#include "commands/ButtonBar.h"
#include "commands/CommandServices.h"
#include "commands/UpdateQuestion.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

QString LinkBarCommands::PageOf(const QString& key)
{
    // Each page is the site address followed by the path; the Site key opens the address itself.
    static constexpr std::pair<const char*, const char*> Pages[] = {
        {"TopMenu16TB.Site", ""},
        {"TopMenu16TB.Community", "forum/"},
        {"TopMenu16TB.Help", "quarvelin-manual/"},
        {"TopMenu16TB.Spiceworks", "spiceworks/"},
    };
    for (const auto& [k, path] : Pages)
        if (key == QLatin1String(k))
            return ProgramInfo::WebSite() + QLatin1String(path);
    return QString();
}

void LinkBarCommands::ButtonClick(int index)
{
    Run(Link.Bar.KeyAt(index));
}

void LinkBarCommands::Run(const QString& key)
{
    // Web pages are tried first, so a key found in the table never reaches the other branches.
    if (const QString page = PageOf(key); !page.isEmpty())
        Shell::Current().OpenLink(QUrl(page));
    else if (key == u"TopMenu16TB.Check4Update")
        UpdateQuestion::CheckOnDemand(Link.Updates, Link.Now(), false);
    else if (key == u"TopMenu16TB.Release")
        Link.Window.ShowProgramTextFile(QStringLiteral("QuarvelinReleaseHistory.txt"));
}
