/*
 * Builds the browser CSV as a list of lines and then joins them: TableLines gives the caption and
 * row lines, AppendixLines the summary, statistics and log lines. FileBytes and UploadBytes differ
 * only in the blank line before the appendix and the final line end.
 */
#include "export/BrowserGridCsv.h"

#include "export/CsvText.h"

namespace BrowserGridCsv {

namespace {

const QString LineEnd = QStringLiteral("\r\n");

QStringList AppendixLines(const BrowserGridCsvInput& input)
{
    QStringList lines{SummaryLine(input.Facts), StatisticsLine(input.Facts)};
    for (const QString& line : input.LogLines)
        lines.append(CsvText::QuoteField(CsvText::SpreadsheetText(line)));
    return lines;
}

} // namespace

QStringList TableLines(const BrowserGridCsvInput& input)
{
    QStringList lines;
    // One caption line plus one line per row; the appendix is added later.
    lines.reserve(1 + input.Browser.Rows.size() + input.ScanGroupRows.size());
    lines.append(CsvText::QuotedSpreadsheetLine(input.Browser.Captions));
    for (const QStringList& row : input.Browser.Rows)
        lines.append(CsvText::QuotedSpreadsheetLine(row));
    for (const QStringList& row : input.ScanGroupRows)
        lines.append(CsvText::QuotedSpreadsheetLine(row));
    return lines;
}

QString SummaryLine(const GridCsvFacts& facts)
{
    return CsvText::QuotedSpreadsheetLine({
        QStringLiteral("v") + facts.Version,
        facts.DateTime,
        QStringLiteral("From: %1 (%2)").arg(facts.ComputerName, facts.OsName),
        QStringLiteral("TW:%1").arg(facts.RunningTasks),
        QStringLiteral("TF:%1").arg(facts.FreeWorkers),
        QStringLiteral("TQ:%1").arg(facts.QueuedTasks),
    });
}

QString StatisticsLine(const GridCsvFacts& facts)
{
    return CsvText::QuotedSpreadsheetLine({
        QStringLiteral("Event count: %1").arg(facts.EventCount),
        QStringLiteral("Peak events/sec: %1").arg(facts.PeakEventsPerSec),
    });
}

QByteArray FileBytes(const BrowserGridCsvInput& input)
{
    const QStringList lines = TableLines(input) + AppendixLines(input);
    // Lines "A" and "B" give "A\r\nB\r\n".
    return (lines.join(LineEnd) + LineEnd).toUtf8();
}

QByteArray UploadBytes(const BrowserGridCsvInput& input)
{
    // The empty string becomes the blank line: table "T" and appendix "S" give "T\r\n\r\nS", with
    // nothing after.
    const QStringList lines = TableLines(input) + QStringList{QString()} + AppendixLines(input);
    return lines.join(LineEnd).toUtf8();
}

} // namespace BrowserGridCsv
