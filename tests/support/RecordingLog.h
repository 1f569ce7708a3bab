#pragma once
// An activity log that records its lines, installed as the receiver of file refusals while it
// exists.

#include "core/ActivityLogger.h"
#include "core/FileHelpers.h"

#include <QStringList>

class RecordingLog final : public ActivityLogger {
public:
    RecordingLog() { Previous = FileHelpers::InstallRefusalLog(this); }
    ~RecordingLog() override { FileHelpers::InstallRefusalLog(Previous); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;
    void AddListGridInfo(const QString& text, bool, bool) override { Lines << text; }
    QStringList Lines;

private:
    ActivityLogger* Previous = nullptr;
};
