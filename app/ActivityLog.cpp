#include "app/ActivityLog.h"

#include "core/FileHelpers.h"
#include "core/ProgramInfo.h"
#include "core/SafeFile.h"
#include "platform/grid/Grid.h"

#include <QLocale>

#include <cstdio>

ActivityLog::ActivityLog(Grid& listGrid, std::function<bool()> rightPaneClosed, std::function<void()> openPane)
    : ListGrid(listGrid), RightPaneClosed(std::move(rightPaneClosed)), OpenPane(std::move(openPane))
{
    PreviousRefusalLog = FileHelpers::InstallRefusalLog(this);
}

ActivityLog::~ActivityLog()
{
    // Logs live one inside another's lifetime (a program inside a test's); hand the report back.
    FileHelpers::InstallRefusalLog(PreviousRefusalLog);
}

void ActivityLog::AddListGridInfo(const QString& text, bool /*addAlways*/, bool writeLog)
{
    AddRow(text);
    if (writeLog)
        AppendToErrorLog(text);
}

void ActivityLog::AddRow(const QString& text)
{
    if (RightPaneClosed && RightPaneClosed() && OpenPane)
        OpenPane();
    const int row = ListGrid.AddRow();
    if (row > 0) {
        ListGrid.EnsureVisibleRow(row);
        ListGrid.SetCellValue(row, 1, Value(text));
    }
}

void ActivityLog::AppendToErrorLog(const QString& text)
{
    // A link or another non-file in the log's place is never written through; saying so goes to
    // the pane only, so it cannot loop. A line the log cannot take (its folder missing or closed to
    // us, a full disk) also goes to standard error: a start that ends at once shows no pane, and a
    // message box may not name the folder.
    const QByteArray line = (ErrorLogLine(QDateTime::currentDateTime(), text) + QStringLiteral("\r\n")).toLocal8Bit();
    const SafeFile::Result written = SafeFile::Append(ErrorLogPath(), line);
    if (!written.Ok())
        std::fprintf(stderr, "Quarvelin: %s (not written to %s: %s)\n", qPrintable(text), qPrintable(ErrorLogPath()),
                     qPrintable(written.Reason));
    if (written.Status == SafeFile::Outcome::Refused && !ErrorLogRefusalShown) {
        ErrorLogRefusalShown = true;
        AddRow(QStringLiteral("%1 not written: %2.").arg(ErrorLogPath(), written.Reason));
    }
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
