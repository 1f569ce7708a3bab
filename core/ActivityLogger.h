#pragma once
// The activity log as every part of the program sees it: one line per call in the log pane,
// optionally appended with a time stamp to "ErrorLog.txt". The window implements it; the engine,
// the sweep and the result handlers write to it.

#include <QString>

class ActivityLogger {
public:
    virtual ~ActivityLogger() = default;
    // `addAlways` is kept for callers that pass it; every call adds its line.
    virtual void AddListGridInfo(const QString& text, bool addAlways, bool writeLog) = 0;
};
