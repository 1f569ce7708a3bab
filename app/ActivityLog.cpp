#include "app/ActivityLog.h"

#include "core/FileHelpers.h"
#include "core/ProgramInfo.h"
#include "platform/grid/Grid.h"

#include <QLocale>

ActivityLog::ActivityLog(Grid& listGrid, std::function<bool()> rightPaneClosed, std::function<void()> openPane)
    : ListGrid(listGrid), RightPaneClosed(std::move(rightPaneClosed)), OpenPane(std::move(openPane))
{
}

void ActivityLog::AddListGridInfo(const QString& text, bool /*addAlways*/, bool writeLog)
{
    if (RightPaneClosed && RightPaneClosed() && OpenPane)
        OpenPane();
    const int row = ListGrid.AddRow();
    if (row > 0) {
        ListGrid.EnsureVisibleRow(row);
        ListGrid.SetCellValue(row, 1, Value(text));
    }
    if (writeLog)
        FileHelpers::WriteTextFile(ErrorLogPath(), ErrorLogLine(QDateTime::currentDateTime(), text), true);
}

QString ActivityLog::ErrorLogLine(const QDateTime& now, const QString& text)
{
    const QLocale locale = QLocale::system();
    // The locale's short date and its time with seconds; its long time format may add a zone name.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + u' '
        + locale.toString(now.time(), timeFormat.trimmed());
    return stamp + u':' + text;
}

QString ActivityLog::ErrorLogPath()
{
    return ProgramInfo::ProgramFile(QStringLiteral("ErrorLog.txt"));
}
