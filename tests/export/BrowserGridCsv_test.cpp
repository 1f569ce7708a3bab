// The network browser CSV, byte for byte: display order, hidden columns, displayed text against
// stored value, quoting of outside text, and the appendix lines of the file and of the upload.

#include "export/BrowserGridCsv.h"
#include "browser/GridSnapshots.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"

#include <gtest/gtest.h>

namespace {

// OsName is left unset, which the appendix shows as empty parentheses.
GridCsvFacts Facts()
{
    GridCsvFacts f;
    f.Version = QStringLiteral("1.0.0");
    f.DateTime = QStringLiteral("15/12/2026 08:00");
    f.ComputerName = QStringLiteral("lab-pc");
    f.RunningTasks = 2;
    f.FreeWorkers = 3;
    f.QueuedTasks = 4;
    f.EventCount = 120;
    f.PeakEventsPerSec = 17;
    return f;
}

// One browser header, one device row, one scan-group row and two log lines; each test changes only
// the parts it checks.
BrowserGridCsvInput Input()
{
    BrowserGridCsvInput in;
    in.Browser.Captions = {QStringLiteral("IP"), QStringLiteral("Name")};
    in.Browser.Rows = {{QStringLiteral("192.168.1.5"), QStringLiteral("printer")}};
    in.ScanGroupRows = {{QStringLiteral("192.168.1."), QStringLiteral("12")}};
    in.Facts = Facts();
    in.LogLines = {QStringLiteral("Scan started"), QStringLiteral("Scan Complete")};
    return in;
}

// Summary line, then statistics line, every field quoted; TW, TF and TQ carry RunningTasks,
// FreeWorkers and QueuedTasks. It has no line end of its own because the file and the upload end
// it differently.
const QByteArray Appendix = "\"v1.0.0\",\"15/12/2026 08:00\",\"From: lab-pc ()\",\"TW:2\",\"TF:3\",\"TQ:4\"\r\n"
                            "\"Event count: 120\",\"Peak events/sec: 17\"";

TEST(BrowserGridCsv, FileEndsEveryLineWithCrLf)
{
    // The file runs header, browser rows, scan-group rows, appendix, then log lines, and every
    // line ends in CR LF, the last included.
    EXPECT_EQ(BrowserGridCsv::FileBytes(Input()),
              QByteArray("\"IP\",\"Name\"\r\n"
                         "\"192.168.1.5\",\"printer\"\r\n"
                         "\"192.168.1.\",\"12\"\r\n")
                  + Appendix + "\r\n\"Scan started\"\r\n\"Scan Complete\"\r\n");
}

TEST(BrowserGridCsv, UploadHasAnEmptyLineBeforeTheSummaryAndNoLineEndAfterTheLast)
{
    // The upload differs from the file only by an empty line before the appendix and by no CR LF
    // after the last log line.
    EXPECT_EQ(BrowserGridCsv::UploadBytes(Input()),
              QByteArray("\"IP\",\"Name\"\r\n"
                         "\"192.168.1.5\",\"printer\"\r\n"
                         "\"192.168.1.\",\"12\"\r\n"
                         "\r\n")
                  + Appendix + "\r\n\"Scan started\"\r\n\"Scan Complete\"");
}

// With no log lines the statistics line is the last one in both outputs.
TEST(BrowserGridCsv, EmptyLogEndsWithTheStatisticsLine)
{
    BrowserGridCsvInput in = Input();
    in.LogLines.clear();
    EXPECT_TRUE(BrowserGridCsv::FileBytes(in).endsWith("\"Peak events/sec: 17\"\r\n"));
    EXPECT_TRUE(BrowserGridCsv::UploadBytes(in).endsWith("\"Peak events/sec: 17\""));
}

// Without browser rows the header is followed directly by the group rows.
TEST(BrowserGridCsv, EmptyBrowserGivesHeaderGroupsAndAppendix)
{
    BrowserGridCsvInput in = Input();
    in.Browser.Rows.clear();
    in.LogLines.clear();
    EXPECT_EQ(BrowserGridCsv::FileBytes(in),
              QByteArray("\"IP\",\"Name\"\r\n\"192.168.1.\",\"12\"\r\n") + Appendix + "\r\n");
}

TEST(BrowserGridCsv, OutsideTextStaysOneFieldOfOneLine)
{
    // Every field is wrapped in double quotes with inner quotes doubled; commas and CR LF stay
    // inside the quotes, and an empty cell becomes an empty quoted field.
    struct Case {
        QString Cell;
        QByteArray Written;
    } cases[] = {
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("a,b"), "\"a,b\""},
        {QStringLiteral("two\r\nlines"), "\"two\r\nlines\""},
        {QStringLiteral("\""), "\"\"\"\""},
        {QString(), "\"\""},
    };
    for (const Case& c : cases) {
        BrowserGridCsvInput in;
        in.Browser.Captions = {c.Cell};
        in.Browser.Rows = {{c.Cell}};
        const QByteArray bytes = BrowserGridCsv::FileBytes(in);
        // The caption and the cell are the same text, so the file starts with the same field
        // twice, on two lines.
        EXPECT_TRUE(bytes.startsWith(c.Written + "\r\n" + c.Written + "\r\n")) << bytes.constData();
    }
}

// Names, banners and SNMP texts come from other machines, and the file is made to be opened in a
// spreadsheet, which runs a cell starting with "=", "+", "-", "@", a tab or a CR as a formula. Such
// a cell gets a leading apostrophe, in every part of the file and of the upload; a plain number
// stays a number.
TEST(BrowserGridCsv, CellsASpreadsheetWouldRunAsFormulasAreMadeText)
{
    // The first six start with a formula character and get the apostrophe; a lone "-" is not a
    // number, so it gets one too; signed and exponent numbers stay as they are, and a formula sign
    // after the first character, even after a space, is left alone.
    struct Case {
        QString Cell;
        QByteArray Written;
    } cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {QStringLiteral("+cmd|' /C calc'!A0"), "\"'+cmd|' /C calc'!A0\""},
        {QStringLiteral("-2+3"), "\"'-2+3\""},
        {QStringLiteral("@SUM(A1)"), "\"'@SUM(A1)\""},
        {QStringLiteral("\t=1"), "\"'\t=1\""},
        {QStringLiteral("\r=1"), "\"'\r=1\""},
        {QStringLiteral("-"), "\"'-\""},
        {QStringLiteral("-12"), "\"-12\""},
        {QStringLiteral("+3.5"), "\"+3.5\""},
        {QStringLiteral("-0.25"), "\"-0.25\""},
        {QStringLiteral("1e3"), "\"1e3\""},
        {QStringLiteral("a=b"), "\"a=b\""},
        {QStringLiteral(" =1"), "\" =1\""},
        {QString(), "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written.constData());
        BrowserGridCsvInput in = Input();
        in.Browser.Captions = {c.Cell};
        in.Browser.Rows = {{c.Cell}};
        in.ScanGroupRows = {{c.Cell}};
        in.LogLines = {c.Cell};
        // The same field three times, as caption, browser row and group row; the log line's copy
        // is checked at the end of each output.
        const QByteArray table = c.Written + "\r\n" + c.Written + "\r\n" + c.Written + "\r\n";
        const QByteArray file = BrowserGridCsv::FileBytes(in);
        EXPECT_TRUE(file.startsWith(table)) << file.constData();
        EXPECT_TRUE(file.endsWith("\r\n" + c.Written + "\r\n")) << file.constData();
        const QByteArray upload = BrowserGridCsv::UploadBytes(in);
        EXPECT_TRUE(upload.startsWith(table)) << upload.constData();
        EXPECT_TRUE(upload.endsWith("\r\n" + c.Written)) << upload.constData();
    }
}

TEST(BrowserGridCsv, LogLinesAreQuotedToo)
{
    BrowserGridCsvInput in = Input();
    in.LogLines = {QStringLiteral("Name \"x,y\" from 10.0.0.1")};
    // A log line gets the same quoting as a grid cell, so its comma and quotes stay within one
    // field.
    EXPECT_TRUE(BrowserGridCsv::FileBytes(in).endsWith("\r\n\"Name \"\"x,y\"\" from 10.0.0.1\"\r\n"));
}

TEST(BrowserGridCsv, UnknownSystemNameLeavesEmptyParentheses)
{
    // With OsName set, it is written inside the parentheses after the computer name.
    EXPECT_TRUE(BrowserGridCsv::SummaryLine(Facts()).contains(QStringLiteral("\"From: lab-pc ()\"")));
    GridCsvFacts f = Facts();
    f.OsName = QStringLiteral("Linux");
    EXPECT_TRUE(BrowserGridCsv::SummaryLine(f).contains(QStringLiteral("\"From: lab-pc (Linux)\"")));
}

TEST(BrowserGridCsv, GridWithoutColumnsGivesEmptyLines)
{
    BrowserGridCsvInput in;
    in.Browser.Rows = {{}};
    // No captions and a row with no cells give an empty header line and an empty row line,
    // followed directly by the appendix.
    EXPECT_TRUE(BrowserGridCsv::FileBytes(in).startsWith("\r\n\r\n\"v"));
}

// A browser grid whose display order differs from its column order, with a hidden column and a
// cell whose displayed text differs from its stored value.
class BrowserGridSnapshot : public ::testing::Test {
protected:
    // A group row and a device row below it; the device's Name column holds one stored value and a
    // different displayed text.
    void SetUp() override
    {
        grid.AddCol(QStringLiteral("NBIP"), QStringLiteral("IP Address"));
        grid.AddCol(QStringLiteral("NBHidden"), QStringLiteral("Hidden"));
        grid.AddCol(QStringLiteral("MachineNameNB"), QStringLiteral("Name"));
        grid.SetColVisible(QStringLiteral("NBHidden"), false);
        grid.SetColPos(QStringLiteral("MachineNameNB"), 1); // Name, IP Address, Hidden
        const int group = grid.AddRow(QStringLiteral("192.168.1."));
        grid.SetCellValue(group, QStringLiteral("NBIP"), Value(QStringLiteral("192.168.1.")));
        const int device = grid.AddRow(QStringLiteral("*192.168.1.5"), group);
        grid.SetCellValue(device, QStringLiteral("NBIP"), Value(QStringLiteral("192.168.1.5")));
        grid.SetCellValue(device, QStringLiteral("NBHidden"), Value(std::int32_t(7)));
        grid.SetCellValue(device, QStringLiteral("MachineNameNB"), Value(QStringLiteral("stored")));
        grid.SetCellText(device, QStringLiteral("MachineNameNB"), QStringLiteral("shown"));
    }
    Grid grid;
};

TEST_F(BrowserGridSnapshot, AllColumnsInDisplayOrderWithDisplayedTexts)
{
    // True includes the hidden column; the group row has no Name or Hidden value, so those fields
    // come out as empty strings.
    const GridSnapshot s = GridSnapshots::Displayed(grid, true);
    EXPECT_EQ(s.Captions, (QStringList{QStringLiteral("Name"), QStringLiteral("IP Address"), QStringLiteral("Hidden")}));
    ASSERT_EQ(s.Rows.size(), 2);
    EXPECT_EQ(s.Rows[0], (QStringList{QString(), QStringLiteral("192.168.1."), QString()}));
    // The device's Name is its displayed text, and the stored integer 7 is written as text.
    EXPECT_EQ(s.Rows[1], (QStringList{QStringLiteral("shown"), QStringLiteral("192.168.1.5"), QStringLiteral("7")}));
}

TEST_F(BrowserGridSnapshot, VisibleColumnsOnlyWhenAsked)
{
    // False leaves the hidden column out.
    EXPECT_EQ(GridSnapshots::Displayed(grid, false).Captions,
              (QStringList{QStringLiteral("Name"), QStringLiteral("IP Address")}));
}

TEST_F(BrowserGridSnapshot, StoredRowsReadValuesNotTexts)
{
    // StoredRows also follows display order and keeps the hidden column, but reads stored values,
    // so the device's Name is "stored".
    const QList<QStringList> rows = GridRoutines::StoredRows(grid);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("stored"), QStringLiteral("192.168.1.5"), QStringLiteral("7")}));
}

} // namespace
