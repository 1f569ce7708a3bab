// The inventory export window over a fixture database and a small browser grid: its buttons through
// a run, failures that leave the user a way on, a file chosen by the user, the preview and the
// scores, and a database that is only ever read.

#include "browser/NetBrowser.h"
#include "export/SpiceworksExpFrm.h"

#include "platform/grid/GridObserver.h"
#include "support/EventLoopWait.h"
#include "support/InventoryFixture.h"
#include "support/ScriptedShell.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using InventoryFixture::Device;
using InventoryFixture::T;

// The printer is found by its MAC and gets a name, a type and a system; the switch stays as it is.
const std::vector<Device> Devices{
    {T("192.168.1.20"), T("192.168.1.20"), T("00:11:22:33:44:55"), {}, T("Unknown"), {}, T("Acme"), {}, {}, T("1")},
    {T("switch-1"), T("192.168.1.2"), T("00:11:22:33:44:66"), {}, T("Switch"), {}, T("Acme"), {}, {}, T("2")},
};

QByteArray Digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

class InventoryExportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : {"NBIP", "NBMac", "MachineNameNB", "NBDevDispType", "NBOSNew", "NBBrand"})
            Browser.AddCol(QString::fromLatin1(key), QString::fromLatin1(key), 77);
        const int row = Browser.AddRow(QStringLiteral("*192.168.1.20"));
        const char* cells[][2] = {{"NBIP", "192.168.1.20"}, {"NBMac", "00-11-22-33-44-55"},
                                  {"MachineNameNB", "printer-3"}, {"NBDevDispType", "Printer"},
                                  {"NBOSNew", "Linux"}, {"NBBrand", "Brother"}};
        for (auto [key, text] : cells)
            Browser.SetCellValue(row, key, Value(QString::fromLatin1(text)));
        ASSERT_TRUE(InventoryFixture::Make(Db(), {T("Acme Widgets, Inc.")}, Devices));
        Where.Present = Where.Found = Where.Verified = true;
        Where.Folder = Dir.path() + QLatin1Char('/');
        Where.FileName = QStringLiteral("spiceworks_prod.db");
        QDir().mkpath(Dir.filePath(QStringLiteral("tmp")));
    }

    QString Db() const { return Dir.filePath(QStringLiteral("spiceworks_prod.db")); }

    SpiceworksExpFrm& Open()
    {
        Frm = std::make_unique<SpiceworksExpFrm>(
            SpiceworksExpFrm::Links{BrowserRows, Where, GridImageList(), Dir.filePath(QStringLiteral("tmp"))});
        Frm->show();
        Frm->Start();
        return *Frm;
    }

    bool WaitFor(InventoryPhase phase) const
    {
        return RunEventsUntil([&] { return Frm->Phase() == phase; });
    }

    QPushButton* Button(const char* name) const { return Frm->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString Label(const char* name) const { return Frm->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QString StatusRow(const char* row) const { return Frm->Status().CellText(QString::fromLatin1(row), 1).value_or(QString()); }

    // The buttons as the user finds them.
    InventoryButtons Buttons() const
    {
        return {Button("SetDBPathBtn")->isEnabled(), Button("ProcessBtn")->isEnabled(),
                Button("ExportCSVBtn")->isEnabled(), Button("ExitBtn")->isEnabled(),
                Button("CopyShareBtn")->isEnabled()};
    }

    void Click(const char* name) const { Button(name)->click(); }

    QTemporaryDir Dir;
    NetBrowser BrowserRows;
    Grid& Browser = BrowserRows.ViewModel();
    InventoryLocation Where;
    ScriptedShell Shell;
    std::unique_ptr<SpiceworksExpFrm> Frm;
};

TEST_F(InventoryExportWindow, ButtonsThroughARunAndThePreviewWithItsScores)
{
    const std::vector<int> browserWidths{Browser.ColWidth(1), Browser.ColWidth(2), Browser.ColWidth(3)};
    Open();
    // The copy and the analysis run on their own thread: nothing can be pressed meanwhile.
    EXPECT_EQ(Frm->Phase(), InventoryPhase::Running);
    EXPECT_EQ(Buttons(), (InventoryButtons{false, false, false, false, false}));
    EXPECT_EQ(StatusRow("DBBackupStatRow"), u"Backing up Database"_qs);
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    EXPECT_EQ(Buttons(), (InventoryButtons{true, true, true, true, true}));
    EXPECT_EQ(Button("ProcessBtn")->text(), u"Analyze Again"_qs);
    EXPECT_EQ(StatusRow("DBPathRow"), Db());
    EXPECT_EQ(StatusRow("DBEnhStatusRow"), u"Enhancement Successful"_qs);
    EXPECT_EQ(StatusRow("DBReadyToExportRow"), u"Ready to Export"_qs);
    EXPECT_EQ(StatusRow("DBBackupStatRow"), u"Temp Backup Deleted"_qs);
    EXPECT_TRUE(Frm->findChild<QWidget*>(u"ForumsHelpBtn"_qs)->isHidden());

    // The scores counted up to the analysis's figures.
    const AnalysisTotals& totals = Frm->LastRun().Analysis.Totals;
    EXPECT_EQ(Label("EnhScoreLB"), QString::number(totals.EnhScore));
    EXPECT_EQ(Label("TotalNamesEnhLB"), u"1"_qs);
    EXPECT_EQ(Label("TotalDevTypeEnhLB"), u"1"_qs);
    EXPECT_EQ(Label("TotalOSEnhLB"), u"1"_qs);
    EXPECT_EQ(Label("TotalManuEnhLB"), u"0"_qs);
    EXPECT_EQ(Label("TotalEnhLB"), u"3"_qs);
    EXPECT_EQ(Label("TotalDevsEnhLB"), u"1 of 2"_qs);

    // The preview shows the enhanced printer only, until the filter is switched off.
    const Grid& preview = Frm->Preview();
    const int printer = preview.RowIndex(u"00-11-22-33-44-55"_qs);
    const int other = preview.RowIndex(u"00-11-22-33-44-66"_qs);
    ASSERT_GT(printer, 0);
    ASSERT_GT(other, 0);
    EXPECT_EQ(preview.CellText(printer, "name"), u"printer-3"_qs);
    EXPECT_EQ(preview.CellText(printer, "name_orig"), u"192.168.1.20"_qs);
    EXPECT_TRUE(preview.RowVisible(printer));
    EXPECT_FALSE(preview.RowVisible(other));
    auto* filter = Frm->findChild<QCheckBox*>(u"OnlyShowChangedCB"_qs);
    filter->click();
    EXPECT_TRUE(preview.RowVisible(other));
    filter->click();
    EXPECT_FALSE(preview.RowVisible(other));

    // Holding the button with any mouse button shows the database's values in place.
    QPushButton* hold = Button("Command1");
    for (Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), hold->mapToGlobal(QPointF(5, 5)), mouse, mouse,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(hold, &press);
        EXPECT_TRUE(preview.ColVisible("name_orig"));
        EXPECT_FALSE(preview.ColVisible("name"));
        EXPECT_EQ(Label("Label22"), u"Original Spiceworks Database"_qs);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), hold->mapToGlobal(QPointF(5, 5)), mouse,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(hold, &release);
        EXPECT_FALSE(preview.ColVisible("name_orig"));
        EXPECT_TRUE(preview.ColVisible("name"));
        EXPECT_EQ(Label("Label22"), u"Database Import Preview"_qs);
    }

    // The main window's browser keeps its column widths: the window only reads it.
    EXPECT_EQ((std::vector<int>{Browser.ColWidth(1), Browser.ColWidth(2), Browser.ColWidth(3)}), browserWidths);
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

TEST_F(InventoryExportWindow, AFailedCopyOrReadingLeavesAWayOnAndAnotherTryWorks)
{
    struct Case {
        const char* What;
        std::function<void(const QString&)> Spoil;
        QString Status;
        QString Message;
    };
    const Case cases[] = {
        {"not a database", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(4096, 'x'));
         },
         u"Backup Failed"_qs, u"Error backing up: "_qs},
        {"no devices", [](const QString& path) { ASSERT_TRUE(InventoryFixture::Make(path, {T("Acme")}, {})); },
         u"Database Not Read"_qs, u"Grid error: "_qs},
        {"file gone", [](const QString& path) { QFile::remove(path); }, u"Backup Failed"_qs,
         u"Error backing up: "_qs},
        {"empty file", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         },
         u"Backup Failed"_qs, u"Error backing up: "_qs},
    };
    for (const Case& c : cases) {
        c.Spoil(Db());
        Shell.Messages.clear();
        Open();
        ASSERT_TRUE(WaitFor(InventoryPhase::Failed)) << c.What;
        EXPECT_TRUE(StatusRow("DBBackupStatRow") == c.Status || StatusRow("DBEnhStatusRow") == c.Status) << c.What;
        ASSERT_EQ(Shell.Messages.size(), 1) << c.What;
        EXPECT_TRUE(Shell.Messages[0].Text.startsWith(c.Message)) << c.What << Shell.Messages[0].Text.toStdString();
        // Another file, another try and the way out stay open; Esc closes the window.
        EXPECT_EQ(Buttons(), (InventoryButtons{true, true, false, true, false})) << c.What;
        // With the database mended, Analyze runs it again.
        ASSERT_TRUE(InventoryFixture::Make(Db(), {T("Acme")}, Devices));
        Click("ProcessBtn");
        ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced)) << c.What;
        EXPECT_EQ(Frm->LastRun().DeviceCount, 2) << c.What;
    }
}

TEST_F(InventoryExportWindow, AnalyzeWorksOnAFileTheUserChose)
{
    // Start-up found the folder but not the file: the user names it, and it is analyzed.
    const QString chosen = Dir.filePath(u"inventory"_qs); // ".db" is added to a name without it
    ASSERT_TRUE(InventoryFixture::Make(chosen + u".db"_qs, {T("Other")}, Devices));
    QFile::remove(Db());
    Where.Verified = false;
    Shell.DialogAnswers = {chosen};
    Open();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    EXPECT_EQ(Where.FileName, u"inventory.db"_qs);
    EXPECT_TRUE(Where.Verified);
    EXPECT_EQ(StatusRow("DBPathRow"), chosen + u".db"_qs);

    // Set DB Path later: another file, then Analyze, which measures and copies that file.
    std::vector<Device> three = Devices;
    three.push_back(InventoryFixture::Named("nas"));
    const QString second = Dir.filePath(u"second.db"_qs);
    ASSERT_TRUE(InventoryFixture::Make(second, {T("Other")}, three));
    Shell.DialogAnswers = {second};
    Click("SetDBPathBtn");
    EXPECT_EQ(Frm->Phase(), InventoryPhase::Ready);
    EXPECT_EQ(Buttons(), (InventoryButtons{true, true, false, true, false}));
    Click("ProcessBtn");
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    EXPECT_EQ(Frm->LastRun().DeviceCount, 3);
    EXPECT_EQ(Label("TotalDevsEnhLB"), u"1 of 3"_qs);

    // A repeated analysis reads the source as it is now, not as the first run measured it.
    three.push_back(InventoryFixture::Named("nas-2"));
    ASSERT_TRUE(InventoryFixture::Make(second, {T("Other")}, three));
    Click("ProcessBtn");
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    EXPECT_EQ(Frm->LastRun().DeviceCount, 4);
    EXPECT_EQ(Frm->LastRun().SourceBytes, QFileInfo(second).size());
    EXPECT_TRUE(Shell.Messages.isEmpty());
}

// Every text a status row showed, in order, each once in a row.
class StatusRowLog final : public GridObserver {
public:
    StatusRowLog(const Grid& status, const char* row) : Status(status), Row(QString::fromLatin1(row)) {}
    void RowChanged(const GridRowData*) override
    {
        const QString text = Status.CellText(Row, 1).value_or(QString());
        if (Texts.isEmpty() || Texts.last() != text)
            Texts.append(text);
    }
    const Grid& Status;
    QString Row;
    QStringList Texts;
};

TEST_F(InventoryExportWindow, TheStatusSaysTheDatabaseWasBackedUpBeforeItIsAnalyzed)
{
    Frm = std::make_unique<SpiceworksExpFrm>(
        SpiceworksExpFrm::Links{BrowserRows, Where, GridImageList(), Dir.filePath(QStringLiteral("tmp"))});
    StatusRowLog backup(Frm->Status(), "DBBackupStatRow");
    StatusRowLog path(Frm->Status(), "DBBackupPathRow");
    auto& status = const_cast<Grid&>(Frm->Status());
    status.AddObserver(&backup);
    status.AddObserver(&path);
    Frm->show();
    Frm->Start();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    status.RemoveObserver(&backup);
    status.RemoveObserver(&path);
    EXPECT_EQ(backup.Texts.mid(backup.Texts.indexOf(u"Backing up Database"_qs)),
              (QStringList{u"Backing up Database"_qs, u"Database Backed Up"_qs, u"Temp Backup Deleted"_qs}));
    // The copy's path is shown once it is made: in the private folder, under the database's name.
    ASSERT_FALSE(path.Texts.isEmpty());
    EXPECT_EQ(QFileInfo(path.Texts.last()).fileName(), u"spiceworks_prod.db"_qs);
    EXPECT_TRUE(path.Texts.last().startsWith(Dir.filePath(u"tmp/"_qs))) << path.Texts.last().toStdString();
}

TEST_F(InventoryExportWindow, ColumnsAreFittedAtTheEndOnlyAfterNoChangeOrASingleOne)
{
    // A device no scan touches, with a name wider than any other text of its column: it stays hidden,
    // so it never widens the column.
    std::vector<Device> devices = Devices;
    devices.push_back(InventoryFixture::Named("a-device-name-much-wider-than-any-other-name-here"));
    ASSERT_TRUE(InventoryFixture::Make(Db(), {T("Acme")}, devices));
    struct Case {
        const char* What;
        const char* Name; // the scan's name and type of the printer; its system "Linux" always changes
        const char* Type;
        int Changes;
        bool FittedAtTheEnd; // to the printer's name, the widest text shown
    } cases[] = {
        {"three changes of one device", "printer-3", "Printer", 3, false},
        {"a single change", "", "Unknown", 1, true},
    };
    for (const Case& c : cases) {
        Browser.SetCellValue(1, "MachineNameNB", Value(QString::fromLatin1(c.Name)));
        Browser.SetCellValue(1, "NBDevDispType", Value(QString::fromLatin1(c.Type)));
        Open();
        ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced)) << c.What;
        ASSERT_EQ(Frm->LastRun().Analysis.Totals.TotalEnh, c.Changes) << c.What;
        const Grid& preview = Frm->Preview();
        const int wide = preview.RowIndex(u"a-device-name-much-wider-than-any-other-name-here"_qs);
        const int printer = preview.RowIndex(u"00-11-22-33-44-55"_qs);
        ASSERT_GT(wide, 0) << c.What;
        ASSERT_TRUE(preview.RowVisible(printer)) << c.What;
        EXPECT_FALSE(preview.RowVisible(wide)) << c.What;
        EXPECT_LT(preview.ColWidth("name"), preview.MeasureCell(wide, "name")) << c.What;
        EXPECT_EQ(preview.ColWidth("name") >= preview.MeasureCell(printer, "name"), c.FittedAtTheEnd) << c.What;
    }
}

TEST_F(InventoryExportWindow, PathRowsReadSmallerAndEnhancedRowsLarger)
{
    Open();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    const Grid& status = Frm->Status();
    struct Case {
        const char* Row;
        qreal Points; // 0: the status grid's own 12 points
        bool Bold;
    } cases[] = {
        {"DBPathStatRow", 0, true},  {"DBPathRow", 7, false},       {"DBFileSizeRow", 8, false},
        {"DBBackupStatRow", 0, true}, {"DBBackupPathRow", 8, false}, {"DBEnhStatusRow", 0, true},
    };
    for (const Case& c : cases) {
        const std::optional<GridCellStyle> style = status.CellStyle(c.Row, 1);
        ASSERT_TRUE(style) << c.Row;
        EXPECT_EQ(style->FontPoints, c.Points) << c.Row;
        EXPECT_EQ((style->FontFlags & GridFontBold) != 0, c.Bold) << c.Row;
        // A long path loses characters in its middle, keeping the file name in sight.
        const bool path = QByteArray(c.Row).endsWith("PathRow");
        EXPECT_EQ(style->Elide, path ? GridElide::Middle : GridElide::Right) << c.Row;
    }
    EXPECT_EQ(status.Look().Font.pointSize(), 12);
    // Each row holds one line of its own text: the small rows are lower than the others.
    EXPECT_LE(status.RowHeight("DBPathRow"), status.RowHeight("DBFileSizeRow"));
    EXPECT_EQ(status.RowHeight("DBFileSizeRow"), status.RowHeight("DBBackupPathRow"));
    EXPECT_LT(status.RowHeight("DBFileSizeRow"), status.RowHeight("DBPathStatRow"));
    EXPECT_GE(status.RowHeight("DBPathStatRow"), QFontMetrics(status.Look().Font).height());
    EXPECT_TRUE(status.Look().RowHeightsVary);

    // The enhanced printer's row is 22 pixels high in 11-point text; the switch keeps the grid's look.
    const Grid& preview = Frm->Preview();
    const int printer = preview.RowIndex(u"00-11-22-33-44-55"_qs);
    const int other = preview.RowIndex(u"00-11-22-33-44-66"_qs);
    EXPECT_EQ(preview.RowHeight(printer), 22);
    EXPECT_EQ(preview.RowHeight(other), preview.Look().RowHeight);
    for (const char* col : {"name", "ip_address", "description"}) {
        EXPECT_EQ(preview.CellStyle(printer, col)->FontPoints, 11) << col;
        EXPECT_EQ(preview.CellStyle(other, col)->FontPoints, 0) << col;
    }
    EXPECT_TRUE(preview.Look().RowHeightsVary);
}

TEST_F(InventoryExportWindow, TheDatabaseIsOnlyReadAndTheCsvHoldsTheEnhancedDevices)
{
    const QByteArray before = Digest(Db());
    Open();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    // The CSV may not take the database's place, nor that of its journal files.
    for (const QString& target : {Db(), Db() + u"-wal"_qs}) {
        Shell.Messages.clear();
        Shell.DialogAnswers = {target};
        Click("ExportCSVBtn");
        ASSERT_EQ(Shell.Messages.size(), 1);
        EXPECT_EQ(Shell.Messages[0].Icon, MessageIcon::Warning);
    }
    EXPECT_EQ(Digest(Db()), before);
    EXPECT_FALSE(QFile::exists(Db() + u"-wal"_qs));

    const QString csv = Dir.filePath(u"AcmeWidgetsInc.csv"_qs);
    Shell.Messages.clear();
    Shell.DialogAnswers = {csv};
    Click("ExportCSVBtn");
    EXPECT_EQ(Shell.Dialogs.last().InitialFile, csv);
    ASSERT_EQ(Shell.Messages.size(), 1);
    EXPECT_EQ(Shell.Messages[0].Icon, MessageIcon::Information);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // header, the printer, and the end after the last CR LF
    EXPECT_TRUE(lines[1].startsWith("\"printer-3\",\"Printer\",\"Linux\",\"Acme\""));
    EXPECT_EQ(Digest(Db()), before);
}

TEST_F(InventoryExportWindow, CopyScoresTriesAgainAndTellsTheOutcome)
{
    Open();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownEnhanced));
    struct Case {
        int Refusals;
        MessageIcon Icon;
    };
    for (const Case c : {Case{5, MessageIcon::Error}, Case{2, MessageIcon::Information}}) {
        Shell.Messages.clear();
        Shell.Clipboard.clear();
        Shell.ClipboardRefusals = c.Refusals;
        Click("CopyShareBtn");
        ASSERT_TRUE(RunEventsUntil([&] { return !Shell.Messages.isEmpty(); })) << c.Refusals;
        EXPECT_EQ(Shell.Messages[0].Icon, c.Icon) << c.Refusals;
        EXPECT_TRUE(Button("CopyShareBtn")->isEnabled());
    }
    EXPECT_TRUE(Shell.Clipboard.contains(u"Devices Enhanced: 1 of 2\r\n"_qs));
}

TEST_F(InventoryExportWindow, NothingToChangeSaysSoAndEveryLabelIsPlainText)
{
    Browser.Clear();
    Open();
    ASSERT_TRUE(WaitFor(InventoryPhase::ShownUnchanged));
    EXPECT_EQ(StatusRow("DBEnhStatusRow"), u"Enhancement Unsuccessful"_qs);
    EXPECT_FALSE(Frm->findChild<QWidget*>(u"ForumsHelpBtn"_qs)->isHidden());
    EXPECT_EQ(Button("ProcessBtn")->text(), u"Process Again"_qs);
    EXPECT_EQ(Buttons(), (InventoryButtons{true, true, false, true, false}));
    // No device counted: the count reads a plain 0.
    EXPECT_EQ(Label("TotalDevsEnhLB"), u"0"_qs);
    // Every device is shown when none was enhanced.
    EXPECT_TRUE(Frm->Preview().RowVisible(1));
    EXPECT_TRUE(Frm->Preview().RowVisible(2));
    for (const QLabel* label : Frm->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(InventoryExportWindow, NoDatabaseAnywhereClosesAfterSaying)
{
    Where = InventoryLocation();
    Open();
    ASSERT_EQ(Shell.Messages.size(), 2);
    EXPECT_TRUE(Shell.Messages[1].Text.startsWith(u"We still couldn't find your Spiceworks database."_qs));
    EXPECT_FALSE(Frm->isVisible());
}

} // namespace
