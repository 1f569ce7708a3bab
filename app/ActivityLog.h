#pragma once
// The activity log: one line per call in the log grid, optionally appended with a time stamp to
// "ErrorLog.txt" in the program folder. While it exists it is also where refused program files are
// reported (FileHelpers::ReportRefusal).

#include "core/ActivityLogger.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Grid;

class ActivityLog final : public ActivityLogger {
public:
    // `openPane` is called before a line is added while the right pane is closed; it opens the log
    // pane there (the main window's layout does that).
    ActivityLog(Grid& listGrid, std::function<bool()> rightPaneClosed, std::function<void()> openPane);
    ~ActivityLog() override;
    ActivityLog(const ActivityLog&) = delete;
    ActivityLog& operator=(const ActivityLog&) = delete;

    void AddListGridInfo(const QString& text, bool addAlways, bool writeLog) override;

    // "<local date and time>:<text>", the date and time in the user's locale, to the second.
    static QString ErrorLogLine(const QDateTime& now, const QString& text);
    static QString ErrorLogPath();

private:
    void AddRow(const QString& text);
    void AppendToErrorLog(const QString& text);

    Grid& ListGrid;
    std::function<bool()> RightPaneClosed;
    std::function<void()> OpenPane;
    ActivityLogger* PreviousRefusalLog = nullptr;
    // A refused "ErrorLog.txt" is said once in the pane, not once per line.
    bool ErrorLogRefusalShown = false;
};
