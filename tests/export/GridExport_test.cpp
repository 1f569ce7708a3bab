// The grid export's entry points over real grids: the saved file reads back with Python's csv
// module, one row per grid row, every field as the grid shows it; a file saved over keeps who may
// open it.

#include "browser/NetBrowser.h"
#include "export/GridExport.h"

#include "platform/grid/Grid.h"
#include "platform/grid/GridRoutines.h"
#include "support/AccessAcls.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHttpServer.h"
#include "support/PythonCsv.h"
#include "support/UserPowers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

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

// The fake grid's exporter and a folder to save into.
struct SaveRig {
    FakeSource Source;
    GridUploader Uploader;
    GridExport Exporter{Source, Uploader};
    QTemporaryDir Dir;
};

TEST(GridExport, SavedCsvReadsBackWithPythonsCsvModule)
{
    if (!HavePython())
        GTEST_SKIP() << "no python3";
    SaveRig rig;
    const FakeSource& source = rig.Source;
    const QString path = rig.Dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(rig.Exporter.SaveCsv(path, true).Saved);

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
    SaveRig rig;
    const QString path = rig.Dir.filePath(QStringLiteral("missing/grid.csv"));
    const ExportFile::Outcome outcome = rig.Exporter.SaveCsv(path, true);
    EXPECT_FALSE(outcome.Saved);
    EXPECT_TRUE(GridExport::SaveFailedText(path, outcome.Reason).contains(path));
}

// Saving over a grid file shared through an ACL keeps who may read and write it: the owning group
// gains no write and the named user keeps theirs.
TEST(GridExport, SavingOverASharedFileKeepsItsAccessAcl)
{
    SaveRig rig;
    const QString path = rig.Dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(rig.Exporter.SaveCsv(path, true).Saved);
    if (!UserPowers::CanNameOtherUsers())
        GTEST_SKIP() << UserPowers::WhyNoOtherUsers().toStdString();
    const QString acl = QStringLiteral("user::rw- user:65534:rw- group::r-- mask::rw- other::---");
    const int error = AccessAcls::Set(path, acl);
    if (AccessAcls::Unsupported(error))
        GTEST_SKIP() << "the file system of " << rig.Dir.path().toStdString() << " takes no ACLs";
    ASSERT_EQ(error, 0) << std::strerror(error);

    const ExportFile::Outcome outcome = rig.Exporter.SaveCsv(path, false);
    ASSERT_TRUE(outcome.Saved) << outcome.Reason.toStdString();
    EXPECT_EQ(AccessAcls::Get(path).toStdString(), acl.toStdString());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0660u); // the group place holds the mask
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
