#pragma once
// The network browser as CSV: a header of column captions, one line per browser row with the texts
// the grid shows, one line per scan-group row with its stored values, then a summary line, a
// statistics line and the activity log. The same lines are saved to a file (every line ending in
// CR LF) or built in memory for the upload (lines joined by CR LF, an empty line before the summary,
// nothing after the last line). Pure text building: the rows come in as plain snapshots.
//
// Every field is quoted by RFC 4180, the log lines included (each one field), and every line
// separates its fields with ",", so a standard CSV reader reads the file field for field whatever
// the devices called themselves. The file is made to be opened in a spreadsheet, and much of its
// text comes from other machines: a cell a spreadsheet would run as a formula is written as text
// (CsvText::SpreadsheetText).

#include "browser/GridSnapshots.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The program and engine facts of the summary and statistics lines.
struct GridCsvFacts {
    QString Version;      // "1.0.0"
    QString DateTime;     // the current local date and time, as the locale writes it
    QString ComputerName;
    QString OsName;       // "" when the system's name is unknown
    std::int64_t RunningTasks = 0;
    std::int64_t FreeWorkers = 0;
    std::int64_t QueuedTasks = 0;
    std::int64_t EventCount = 0;
    std::int64_t PeakEventsPerSec = 0;
};

struct BrowserGridCsvInput {
    GridSnapshot Browser;             // displayed texts
    QList<QStringList> ScanGroupRows; // stored values, every column in display order
    GridCsvFacts Facts;
    QStringList LogLines;             // oldest first
};

namespace BrowserGridCsv {

// The header, the browser lines and the scan-group lines.
QStringList TableLines(const BrowserGridCsvInput& input);
QString SummaryLine(const GridCsvFacts& facts);
QString StatisticsLine(const GridCsvFacts& facts);

// The file's bytes: every line, the last included, ends with CR LF.
QByteArray FileBytes(const BrowserGridCsvInput& input);
// The upload's bytes: the same lines joined by CR LF, one empty line between the scan-group lines
// and the summary line, no line end after the last line.
QByteArray UploadBytes(const BrowserGridCsvInput& input);

} // namespace BrowserGridCsv
