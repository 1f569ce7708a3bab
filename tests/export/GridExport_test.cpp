// The grid export's entry points over real grids: the saved file reads back with Python's csv
// module, one row per grid row, every field as the grid shows it.

#include "browser/NetBrowser.h"
#include "export/GridExport.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/PythonCsv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakeSource : public GridExportSource {
public:
    FakeSource()
    {
        Rows.AddCol(QStringLiteral("NBIP"), QStringLiteral("IP Address"));
        Rows.AddCol(QStringLiteral("MachineNameNB"), QStringLiteral("Name, \"as seen\""));
        Groups.AddCol(QStringLiteral("SGQKey"), QStringLiteral("Group"));
        Groups.SetCellValue(Groups.AddRow(QStringLiteral("10.0.0.")), 1, Value(QStringLiteral("10.0.0.")));
        const struct {
            const char* Ip;
            QString Name;
        } rows[] = {{"10.0.0.1", QStringLiteral("plain")},
                    {"10.0.0.2", QStringLiteral("evil\",\"injected")},
                    {"10.0.0.3", QStringLiteral("two\r\nlines, \"quoted\"")}};
        for (const auto& r : rows) {
            const int row = Rows.AddRow();
            Rows.SetCellValue(row, 1, Value(QString::fromLatin1(r.Ip)));
            Rows.SetCellValue(row, 2, Value(r.Name));
        }
    }
    const NetBrowser& Browser() const override { return BrowserRows; }
    QList<QStringList> ScanGroupRows() const override { return GridRoutines::StoredRows(Groups); }
    GridCsvFacts CsvFacts() const override
    {
        GridCsvFacts f;
        f.Version = QStringLiteral("1.0.0");
        f.ComputerName = QStringLiteral("lab-pc");
        return f;
    }
    QStringList ActivityLogLines() const override { return {QStringLiteral("Name \"x\" from 10.0.0.2")}; }

    NetBrowser BrowserRows;
    Grid& Rows = BrowserRows.ViewModel();
    Grid Groups;
};

TEST(GridExport, SavedCsvReadsBackWithPythonsCsvModule)
{
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    FakeSource source;
    GridUploader uploader;
    GridExport exporter(source, uploader);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(exporter.SaveCsv(path, true).Saved);

    const QJsonArray rows = PythonCsvRows(path);
    ASSERT_EQ(rows.size(), 1 + 3 + 1 + 2 + 1); // header, grid rows, group, summary and statistics, log
    EXPECT_EQ(rows[0].toArray().at(1).toString(), QStringLiteral("Name, \"as seen\""));
    for (int i = 0; i < 3; ++i) {
        const QJsonArray row = rows[1 + i].toArray();
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row.at(1).toString(), source.Rows.CellText(i + 1, 2).value());
    }
    EXPECT_EQ(rows[7].toArray().at(0).toString(), QStringLiteral("Name \"x\" from 10.0.0.2"));
}

TEST(GridExport, FailedSaveSaysSo)
{
    FakeSource source;
    GridUploader uploader;
    GridExport exporter(source, uploader);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/grid.csv"));
    const ExportFile::Outcome outcome = exporter.SaveCsv(path, true);
    EXPECT_FALSE(outcome.Saved);
    EXPECT_TRUE(GridExport::SaveFailedText(path, outcome.Reason).contains(path));
}

TEST(GridExport, UploadSendsTheMemoryCsv)
{
    FakeSource source;
    GridUploader uploader;
    GridExport exporter(source, uploader);
    LoopbackHttpServer server({LoopbackHttpServer::Answer{200, "OK", "UPOK", false}});
    GridUploadSettings settings;
    settings.Address = QStringLiteral("http://127.0.0.1:%1/uploader.php").arg(server.Port);
    bool done = false;
    QObject::connect(&uploader, &GridUploader::Finished, [&](const QString&, bool) { done = true; });
    ASSERT_TRUE(exporter.UploadCsv(QString(), true, {QStringLiteral("ann"), QStringLiteral("Org")}, settings));
    EXPECT_FALSE(exporter.UploadCsv(QString(), true, {QStringLiteral("ann"), QStringLiteral("Org")}, settings));
    ASSERT_TRUE(RunEventsUntil([&] { return done; }));
    ASSERT_EQ(server.Requests().size(), 1);
    const QByteArray body = server.Requests()[0].Body;
    const QByteArray csv = BrowserGridCsv::UploadBytes(exporter.Read(true));
    // The summary's time may differ by a second between the two builds; the grid part may not.
    EXPECT_TRUE(body.contains(csv.left(csv.indexOf("\"v1.0.0\""))));
}

} // namespace
