#include "core/ConfigFile.h"

#include "core/FileExistsAPIModule.h"
#include "core/FileHelpers.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"

#include <QSaveFile>

namespace ConfigFile {
namespace {

const QString ColLayoutKey = QStringLiteral("ColLayout ");
const QString LastUpdateCheckKey = QStringLiteral("LastUpdateCheck ");
const QString GridInfoTipsKey = QStringLiteral("GridInfoTips ");
const QString ColumnLockKey = QStringLiteral("ColumnLock ");
const QString WelcomeShowKey = QStringLiteral("WelcomeShow ");

QString BoolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The value after `key` when the line begins with it (case counts), else nullopt.
std::optional<QString> ValueOf(const QString& line, const QString& key)
{
    if (!line.startsWith(key))
        return std::nullopt;
    return line.mid(key.size());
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

bool SaveConfig(ConfigHost& host, ConfigValues& values)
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

    QSaveFile file(ConfigPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool LoadConfig(ConfigHost& host, ConfigValues& values)
{
    values.WelcomeShowFlag = true;
    host.SetWelcomeCheckBox(true);

    const QString text = FileHelpers::LoadTextFile(ConfigPath());
    if (text.isEmpty())
        return false;

    const QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.first() != QString::fromUtf16(Header)) {
        Shell::Current().ShowMessage(QStringLiteral("Error reading config file."), MessageIcon::Error,
                                     MessageButtons::Ok);
        return false;
    }

    bool layoutRead = false;
    bool welcomeBarsBuilt = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (const auto layout = ValueOf(line, ColLayoutKey)) {
            host.SetColPosFromList(*layout);
            layoutRead = true;
            continue;
        }
        if (const auto date = ValueOf(line, LastUpdateCheckKey)) {
            if (const auto parsed = OleDate::FromIsoText(*date))
                values.LastUpdateCheck = *parsed;
        } else if (const auto tips = ValueOf(line, GridInfoTipsKey)) {
            values.GridInfoTipsOn = *tips == u"True";
            host.SetToolbarButtonChecked(QString::fromUtf16(GridInfoTipsButton), values.GridInfoTipsOn);
            host.SetHeaderTextColors();
        } else if (const auto lock = ValueOf(line, ColumnLockKey)) {
            const bool locked = *lock == u"True";
            host.SetToolbarButtonChecked(QString::fromUtf16(ColumnLockButton), locked);
            if (locked)
                host.LockBrowserColumns();
        } else if (const auto welcome = ValueOf(line, WelcomeShowKey)) {
            values.WelcomeShowFlag = *welcome == u"True";
            host.SetWelcomeCheckBox(values.WelcomeShowFlag);
        }
        if (values.WelcomeShowFlag && !welcomeBarsBuilt) {
            host.CreateStartTBsReBar(true);
            welcomeBarsBuilt = true;
        }
    }

    if (FileExistsAPIModule::FileExistsByFind(WelcomePath())) {
        values.WelcomeText = FileHelpers::LoadTextFile(WelcomePath());
        if (!values.WelcomeText.isEmpty())
            values.WelcomeShowFlag = true;
    }
    if (!layoutRead)
        host.SetDefaultCols(true);
    return true;
}

} // namespace ConfigFile
