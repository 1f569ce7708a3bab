#include "core/ConfigFile.h"

#include "core/FileExistsAPIModule.h"
#include "core/FileHelpers.h"
#include "core/ProgramInfo.h"
#include "core/SafeFile.h"
#include "core/Shell.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace ConfigFile {
namespace {

const QString ColLayoutKey = QStringLiteral("ColLayout ");
const QString LastUpdateCheckKey = QStringLiteral("LastUpdateCheck ");
const QString GridInfoTipsKey = QStringLiteral("GridInfoTips ");
const QString ColumnLockKey = QStringLiteral("ColumnLock ");
const QString WelcomeShowKey = QStringLiteral("WelcomeShow ");

// The keys a line can begin with. None is the start of another, so a line has at most one.
enum Key { ColLayout, LastUpdateCheck, GridInfoTips, ColumnLock, WelcomeShow, KeyCount, NoKey = KeyCount };
const QString* const Keys[KeyCount] = {&ColLayoutKey, &LastUpdateCheckKey, &GridInfoTipsKey, &ColumnLockKey,
                                       &WelcomeShowKey};

const QString KeptNote = QStringLiteral("\r\n\r\nThe file is kept as it is: the settings of this run will not be saved to it.");

QString BoolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

Key KeyOf(const QString& line)
{
    for (int k = 0; k < KeyCount; ++k)
        if (line.startsWith(*Keys[k]))
            return static_cast<Key>(k);
    return NoKey;
}

// The file's lines. CR LF ends a line; so do LF and CR alone, which a copy through another system
// or an editor may have left. The piece after the last line end is a line too (often empty).
QStringList SplitLines(const QString& text)
{
    static const QRegularExpression LineEnd(QStringLiteral("\r\n|\n|\r"));
    return text.split(LineEnd);
}

// What the lines say, one entry per key: where the key first appears and the value of its last
// line. Each key is applied once, in the order the keys first appear, so a file of many repeated
// lines costs what one copy costs. Two keys keep the whole file's effect: a date that does not
// convert leaves the last one that did, and the columns stay locked when any "True" line locked
// them, as applying line by line would leave them.
struct Settings {
    qsizetype Line[KeyCount] = {-1, -1, -1, -1, -1};
    QString Value[KeyCount];
    std::optional<OleDate> UpdateCheck;
    bool AnyLock = false;
    // The line at which the welcome toolbars are built: the first line, a "ColLayout " line aside,
    // after which the welcome flag is on. -1: none.
    qsizetype WelcomeBarsLine = -1;
};

Settings ReadLines(const QStringList& lines)
{
    Settings settings;
    bool welcomeFlag = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const Key key = KeyOf(line);
        if (key != NoKey) {
            if (settings.Line[key] < 0)
                settings.Line[key] = i;
            settings.Value[key] = line.mid(Keys[key]->size());
        }
        if (key == ColLayout)
            continue;
        if (key == LastUpdateCheck) {
            if (const auto parsed = OleDate::FromIsoText(settings.Value[key]))
                settings.UpdateCheck = parsed;
        } else if (key == ColumnLock) {
            settings.AnyLock = settings.AnyLock || settings.Value[key] == u"True";
        } else if (key == WelcomeShow) {
            welcomeFlag = settings.Value[key] == u"True";
        }
        if (welcomeFlag && settings.WelcomeBarsLine < 0)
            settings.WelcomeBarsLine = i;
    }
    return settings;
}

void Apply(Key key, const Settings& settings, ConfigHost& host, ConfigValues& values)
{
    const QString& value = settings.Value[key];
    switch (key) {
    case ColLayout:
        host.SetColPosFromList(value);
        break;
    case LastUpdateCheck:
        if (settings.UpdateCheck)
            values.LastUpdateCheck = *settings.UpdateCheck;
        break;
    case GridInfoTips:
        values.GridInfoTipsOn = value == u"True";
        host.SetToolbarButtonChecked(QString::fromUtf16(GridInfoTipsButton), values.GridInfoTipsOn);
        host.SetHeaderTextColors();
        break;
    case ColumnLock:
        // "False" only unchecks the button; the columns stay as they are.
        host.SetToolbarButtonChecked(QString::fromUtf16(ColumnLockButton), value == u"True");
        if (settings.AnyLock)
            host.LockBrowserColumns();
        break;
    case WelcomeShow:
        values.WelcomeShowFlag = value == u"True";
        host.SetWelcomeCheckBox(values.WelcomeShowFlag);
        break;
    case NoKey:
        break;
    }
}

} // namespace

QString ConfigPath()
{
    return ProgramInfo::ProgramFile(QStringLiteral("Quarvelin.cfg"));
}

QString WelcomePath()
{
    return ProgramInfo::ProgramFile(QStringLiteral("Welcome.dat"));
}

static_assert(WelcomeTextLimit * 4 + 2 <= WelcomeFileLimit, "a bounded welcome text must read back");

QString BoundedWelcomeText(const QString& text)
{
    if (text.size() <= WelcomeTextLimit)
        return text;
    qsizetype cut = WelcomeTextLimit;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

void SaveWelcomeText(const QString& text)
{
    FileHelpers::WriteTextFile(WelcomePath(), BoundedWelcomeText(text), false);
}

bool SaveConfig(ConfigHost& host, ConfigValues& values, QString* reason)
{
    // The check box decides the welcome screen; without a readable check box nothing is deleted.
    if (const auto ticked = host.WelcomeCheckBoxTicked(); !ticked) {
        values.WelcomeShowFlag = true;
    } else if (*ticked) {
        values.WelcomeShowFlag = true;
    } else {
        values.WelcomeShowFlag = false;
        FileHelpers::KillFile(WelcomePath());
    }

    const QStringList lines = {
        QString::fromUtf16(Header),
        ColLayoutKey + host.GetColPosFromList(),
        LastUpdateCheckKey + values.LastUpdateCheck.ToIsoText(),
        GridInfoTipsKey + BoolText(host.ToolbarButtonChecked(QString::fromUtf16(GridInfoTipsButton)).value_or(false)),
        ColumnLockKey + BoolText(host.ToolbarButtonChecked(QString::fromUtf16(ColumnLockButton)).value_or(false)),
        WelcomeShowKey + BoolText(values.WelcomeShowFlag),
    };
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");

    const SafeFile::Result written = SafeFile::Replace(ConfigPath(), text.toLocal8Bit());
    if (!written.Ok() && reason)
        *reason = ConfigPath() + QStringLiteral(": ") + written.Reason;
    return written.Ok();
}

LoadResult LoadConfig(ConfigHost& host, ConfigValues& values)
{
    values.WelcomeShowFlag = true;
    host.SetWelcomeCheckBox(true);

    // A folder of that name, or a link to nothing, counts as no file; writing one at close then
    // fails and is logged.
    const QString path = ConfigPath();
    if (!FileHelpers::FileExists(path))
        return LoadResult::NoFile;
    const SafeFile::Result read = SafeFile::Read(path, SafeFile::TextFileLimit);
    if (read.Status == SafeFile::Outcome::Missing)
        return LoadResult::NoFile;
    if (!read.Ok()) {
        Shell::Current().ShowMessage(QStringLiteral("ERROR loading file: ") + path + QStringLiteral("\r\n")
                                         + read.Reason + KeptNote,
                                     MessageIcon::Error, MessageButtons::Ok);
        return LoadResult::Kept;
    }
    const QString text = QString::fromLocal8Bit(read.Bytes);
    if (text.isEmpty())
        return LoadResult::NoFile;

    const QStringList lines = SplitLines(text);
    if (lines.first() != QString::fromUtf16(Header)) {
        Shell::Current().ShowMessage(QStringLiteral("Error reading config file.") + KeptNote, MessageIcon::Error,
                                     MessageButtons::Ok);
        return LoadResult::Kept;
    }

    // Each key once, where it first appears; the welcome toolbars where the lines' order puts them.
    const Settings settings = ReadLines(lines);
    std::vector<std::pair<qsizetype, Key>> order;
    for (int k = 0; k < KeyCount; ++k)
        if (settings.Line[k] >= 0)
            order.emplace_back(settings.Line[k], static_cast<Key>(k));
    if (settings.WelcomeBarsLine >= 0)
        order.emplace_back(settings.WelcomeBarsLine, NoKey);
    std::sort(order.begin(), order.end());
    for (const auto& [line, key] : order) {
        if (key == NoKey)
            host.CreateStartTBsReBar(true);
        else
            Apply(key, settings, host, values);
    }

    if (FileExistsAPIModule::FileExistsByFind(WelcomePath())) {
        values.WelcomeText = FileHelpers::LoadTextFile(WelcomePath(), WelcomeFileLimit);
        if (!values.WelcomeText.isEmpty())
            values.WelcomeShowFlag = true;
    }
    if (settings.Line[ColLayout] < 0)
        host.SetDefaultCols(true);
    return LoadResult::Applied;
}

} // namespace ConfigFile
