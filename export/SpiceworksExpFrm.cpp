/*
 * A modal dialog that locates the inventory database, copies and analyzes it on a worker thread,
 * plays the scores back while revealing changed rows, and saves the preview as a CSV. Start runs
 * once after the first show, and ApplySizeRule may then begin BackupAndAnalyze at once.
 * RunFinished takes the worker's outcome on the window's thread, and ShowAnalysis starts
 * ScoreTimer, whose ticks drive ScoreAnimation and afterwards blink a status icon. SetPhase
 * enables the buttons from the phase table, and Last holds the outcome that every later step
 * reads.
 */
#include "export/SpiceworksExpFrm.h"

#include "core/OleDate.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "export/InventoryImportCsv.h"
#include "export/InventoryPreview.h"
#include "export/InventoryRunProgress.h"
#include "platform/grid/GridRoutines.h"
#include "platform/grid/view/GridView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <mutex>

using namespace InventoryWindowState;

namespace {

// The clipboard copy is tried up to five times, 64 ms apart, so about a quarter of a second at
// most passes before FinishCopy reports.
constexpr int CopyTries = 5;
constexpr int CopyRetryMs = 64;
constexpr int LeftColumnWidth = 290;

const QColor WindowBack(220, 220, 220);
const QColor PreviewBack(240, 240, 240);
const QColor PreviewText(150, 150, 150);

// Every label shows its text as written: paths, names and counts come from outside.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double points, bool bold,
                  const QColor& colour = QColor(60, 60, 60))
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, double points, bool bold)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont font = button->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    button->setFont(font);
    return button;
}

// The score panels: heading, then the label that counts.
struct ScorePanel {
    const char* Label;
    const char* Heading;
};
// ShowScores and CopyShareBtn_Click look the value labels up by these names, and the panels appear
// left to right in this order.
constexpr std::array<ScorePanel, 7> ScorePanels{{
    {"EnhScoreLB", "Enhancement Score"},
    {"TotalNamesEnhLB", "Names"},
    {"TotalDevTypeEnhLB", "Device Types"},
    {"TotalOSEnhLB", "Operating Systems"},
    {"TotalManuEnhLB", "Manufacturers"},
    {"TotalEnhLB", "Total Enhancements"},
    {"TotalDevsEnhLB", "Devices Enhanced"},
}};

// FieldEnh's four entries fill Names, Device Types, Operating Systems and Manufacturers, in that
// order.
ScoreCounts Targets(const AnalysisResult& analysis)
{
    const AnalysisTotals& t = analysis.Totals;
    return {t.EnhScore, t.FieldEnh[0], t.FieldEnh[1], t.FieldEnh[2], t.FieldEnh[3], t.TotalDevsEnh, t.TotalEnh};
}

} // namespace

// The controls are built before InitStatusGrid fills the grid that StatusView shows. Opened leaves
// only Exit enabled until Start has run.
SpiceworksExpFrm::SpiceworksExpFrm(Links links, QWidget* parent) : QDialog(parent), Link(std::move(links))
{
    setObjectName(QStringLiteral("SpiceworksExpFrm"));
    setWindowTitle(QStringLiteral("Quarvelin - Spiceworks Inventory CSV Export Tool"));
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WindowBack);
    setPalette(palette);
    setAutoFillBackground(true);
    BuildControls();
    InitStatusGrid(SWStatGrid, Link.Icons16);
    ScoreTimer.setObjectName(QStringLiteral("ScoreTimer"));
    connect(&ScoreTimer, &QTimer::timeout, this, &SpiceworksExpFrm::ScoreTimer_Timer);
    SetPhase(InventoryPhase::Opened);
}

SpiceworksExpFrm::~SpiceworksExpFrm()
{
    // The views go before the grids they show.
    delete StatusView;
    delete PreviewView;
}

void SpiceworksExpFrm::BuildControls()
{
    // The left column is fixed at 290 px; the right side takes the rest of the width through its
    // stretch factor of 1.
    auto* left = new QWidget(this);
    left->setFixedWidth(LeftColumnWidth);
    auto* column = new QVBoxLayout(left);
    Label8 = MakeLabel(left, "Label8",
                       QStringLiteral("Thank you for using our FREE Quarvelin Export Tool for Spiceworks Inventory, "
                                      "helping SpiceHeads everywhere get more out of Spiceworks!  Remember, your "
                                      "database is only modified when importing our custom CSV.  To learn more, please "
                                      "click here."),
                       9.75, true, QColor(109, 140, 150));
    Label8->setWordWrap(true);
    SetDBPathBtn = MakeButton(left, "SetDBPathBtn", QStringLiteral("Set DB Path"), 12, true);
    ProcessBtn = MakeButton(left, "ProcessBtn", QStringLiteral("Analyze"), 14.25, true);
    StatusView = new GridView(SWStatGrid, left);
    StatusView->setObjectName(QStringLiteral("SWStatGrid"));
    StatusView->setHeaderHidden(true);
    StatusView->setFocusPolicy(Qt::NoFocus);
    StatusView->setSelectionMode(QAbstractItemView::NoSelection);
    StatusView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusView->setFrameShape(QFrame::NoFrame);
    // Rows of text, not a tree; the user reads them but cannot pick one.
    StatusView->setRootIsDecorated(false);
    StatusView->setAttribute(Qt::WA_TransparentForMouseEvents);
    StatusView->setFixedHeight(190);
    SWStatGrid.SetVisible(true);
    ForumsHelpBtn = MakeButton(left, "ForumsHelpBtn", QStringLiteral("Please click here for help"), 9, true);
    ForumsHelpBtn->hide();
    CopyShareBtn = MakeButton(left, "CopyShareBtn", QStringLiteral("Copy Scores to Clipboard for Sharing"), 9, true);
    Command1 = MakeButton(left, "Command1", QStringLiteral("Hold to Show Original Database Values"), 9.75, false);
    ExportCSVBtn = MakeButton(left, "ExportCSVBtn", QStringLiteral("Export CSV"), 14.25, true);
    auto* advice = MakeLabel(left, "Label6",
                             QStringLiteral("Backing up your Spiceworks database is recommended before importing any "
                                            "CSV."),
                             9.75, true, QColor(120, 120, 120));
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignCenter);
    ExitBtn = MakeButton(left, "ExitBtn", QStringLiteral("Exit"), 14.25, true);
    auto* disclaimer = MakeLabel(left, "DisclaimerLB", QStringLiteral("Spiceworks is a trademark of Spiceworks, Inc."),
                                 8.25, false, QColor(120, 120, 120));
    // These widgets stack from the top, and the stretch then pushes the advice, Exit and the
    // disclaimer to the foot of the column.
    for (QWidget* w : std::initializer_list<QWidget*>{Label8, SetDBPathBtn, ProcessBtn, StatusView, ForumsHelpBtn,
                                                      CopyShareBtn, Command1, ExportCSVBtn})
        column->addWidget(w);
    column->addStretch(1);
    column->addWidget(advice);
    column->addWidget(ExitBtn);
    column->addWidget(disclaimer);

    auto* right = new QVBoxLayout;
    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("Would you like to purchase our software for your organization?  Please click "
                                      "here for pricing.  Thank you!"),
                       9.75, true, QColor(113, 113, 113));
    Label22 = MakeLabel(this, "Label22", QStringLiteral("Database Import Preview"), 15.75, true);
    right->addWidget(Label1);
    right->addWidget(Label22);
    right->addWidget(BuildScorePanels());
    LastScoreInfoLB = MakeLabel(this, "LastScoreInfoLB", QString(), 9, true, QColor(90, 90, 90));
    LastScoreInfoLB->hide();
    right->addWidget(LastScoreInfoLB);
    OnlyShowChangedCB = new QCheckBox(QStringLiteral("Only Show Enhanced Devices"), this);
    OnlyShowChangedCB->setObjectName(QStringLiteral("OnlyShowChangedCB"));
    OnlyShowChangedCB->setChecked(true);
    right->addWidget(OnlyShowChangedCB);

    // Until a run is shown the preview's place points at the status rows.
    PreviewArea = new QStackedWidget(this);
    auto* lookHere = MakeLabel(PreviewArea, "Label3", QStringLiteral("<-- Look here"), 26.25, true, QColor(160, 160, 160));
    lookHere->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PreviewView = new GridView(PreviewGrid, PreviewArea);
    PreviewView->setObjectName(QStringLiteral("PreviewGrid"));
    PreviewView->header()->setSectionsMovable(false);
    PreviewView->setRootIsDecorated(false);
    GridLook look = PreviewGrid.Look();
    look.BackColor = PreviewBack;
    look.ForeColor = PreviewText;
    PreviewGrid.SetLook(look);
    PreviewGrid.SetVisible(true);
    // The label is page 0 and is shown first; ShowAnalysis switches to the preview view for the
    // rest of the dialog's life.
    PreviewArea->addWidget(lookHere);
    PreviewArea->addWidget(PreviewView);
    right->addWidget(PreviewArea, 1);

    auto* whole = new QHBoxLayout(this);
    whole->addWidget(left);
    whole->addLayout(right, 1);

    // The two text labels act as links through eventFilter, which opens a page on mouse release.
    // Command1 is filtered for press and release so it can hold the originals.
    for (QLabel* link : {Label1, Label8}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
    Command1->installEventFilter(this);
    ExportCSVBtn->setDefault(true);
    connect(SetDBPathBtn, &QPushButton::clicked, this, [this] { SetDBPathBtn_Click(); });
    connect(ProcessBtn, &QPushButton::clicked, this, &SpiceworksExpFrm::BackupAndAnalyze);
    connect(ExportCSVBtn, &QPushButton::clicked, this, &SpiceworksExpFrm::ExportCSVBtn_Click);
    connect(CopyShareBtn, &QPushButton::clicked, this, &SpiceworksExpFrm::CopyShareBtn_Click);
    // Exit goes through the overridden reject, which closes only while Exit is enabled.
    connect(ExitBtn, &QPushButton::clicked, this, &SpiceworksExpFrm::reject);
    connect(ForumsHelpBtn, &QPushButton::clicked, this, [this] { OpenPage("forum/index.php/board,31.0.html"); });
    // clicked fires only for user clicks, not for setChecked, so EndAnimation applies the filter
    // itself.
    connect(OnlyShowChangedCB, &QCheckBox::clicked, this, [this](bool checked) { FilterEnhancedRows(checked); });
}

QWidget* SpiceworksExpFrm::BuildScorePanels()
{
    auto* strip = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    // Each value label is stored under its object name, which is the key ShowScores and
    // CopyShareBtn_Click use to find it.
    for (const ScorePanel& panel : ScorePanels) {
        auto* frame = new QFrame(strip);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* stack = new QVBoxLayout(frame);
        stack->addWidget(MakeLabel(frame, "", QString::fromLatin1(panel.Heading), 9, true, QColor(90, 90, 90)));
        QLabel* value = MakeLabel(frame, panel.Label, QString(), 20, true, QColor(173, 89, 59));
        stack->addWidget(value);
        ScoreLabels.insert(QString::fromLatin1(panel.Label), value);
        row->addWidget(frame);
    }
    return strip;
}

void SpiceworksExpFrm::SetPhase(InventoryPhase phase)
{
    // CurrentPhase is kept so that FinishCopy can restore the copy button from the same table.
    CurrentPhase = phase;
    const InventoryButtons b = InventoryWindowState::ButtonsFor(phase);
    SetDBPathBtn->setEnabled(b.SetDBPath);
    ProcessBtn->setEnabled(b.Process);
    ExportCSVBtn->setEnabled(b.ExportCSV);
    ExitBtn->setEnabled(b.Exit);
    CopyShareBtn->setEnabled(b.CopyShare);
}

QString SpiceworksExpFrm::SourcePath() const
{
    // Folder keeps its trailing '/', as SetDBPathBtn_Click stores it, so the two parts join
    // directly.
    return Link.Location.Folder + Link.Location.FileName;
}

void SpiceworksExpFrm::ShowSize(std::int64_t bytes)
{
    // DBFileSize is the value ApplySizeRule checks.
    DBFileSize = bytes;
    SetStatus(SWStatGrid, "DBFileSizeRow", InventoryExportRun::SizeText(bytes));
}

// ---- Opening ----

void SpiceworksExpFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is painted first, so its status rows are seen while the run goes on.
    if (!Started)
        QTimer::singleShot(0, this, &SpiceworksExpFrm::Start);
}

void SpiceworksExpFrm::Start()
{
    // This guard makes a second show, or a queued call after the first, do nothing. Each step
    // below may end the start by returning.
    if (Started)
        return;
    Started = true;
    InventoryLocation& where = Link.Location;
    const QString contact = ProgramInfo::SupportAddress();
    // When the database was not found, the user gets one file dialog. If it is cancelled, Found
    // stays false and the dialog closes with reject below.
    if (!where.Found) {
        Shell::Current().ShowMessage(
            QStringLiteral("We're very sorry, but we couldn't automatically find your Spiceworks database.\n\nPlease "
                           "email %1 to help us fix this for you and other SpiceHeads!\n\nUse the file dialog to help "
                           "Quarvelin find your Spiceworks database.")
                .arg(contact),
            MessageIcon::Warning, MessageButtons::Ok);
        SetDBPathBtn_Click();
    }
    if (!where.Found) {
        Shell::Current().ShowMessage(QStringLiteral("We still couldn't find your Spiceworks database. The export tool "
                                                    "will now exit.\n\nPlease consider emailing %1 for help.")
                                         .arg(contact),
                                     MessageIcon::Warning, MessageButtons::Ok);
        QDialog::reject();
        return;
    }
    // A remembered location with the file present counts as verified without asking the user.
    if (!where.Verified && QFileInfo(SourcePath()).isFile())
        where.Verified = true;
    if (!where.Verified) {
        // A folder without the file: the user names the file, and a file that is there is analyzed.
        SetPhase(InventoryPhase::NoDatabase);
        // Cancelling, or choosing another missing file, leaves the window in NoDatabase with Set
        // DB Path offered.
        if (!SetDBPathBtn_Click() || !where.Verified)
            return;
    }
    SetStatus(SWStatGrid, "DBPathStatRow", QStringLiteral("Spiceworks DB Found"), QStringLiteral("Ok16"));
    SetStatus(SWStatGrid, "DBPathRow", SourcePath());
    ShowSize(QFileInfo(SourcePath()).size());
    SetPhase(InventoryPhase::Ready);
    // Small databases are analyzed at once. Otherwise the user is told, and the Analyze button,
    // enabled by Ready, starts the run.
    ApplySizeRule();
}

void SpiceworksExpFrm::ApplySizeRule()
{
    if (InventoryExportRun::BacksUpAtOnce(DBFileSize)) {
        BackupAndAnalyze();
        return;
    }
    Shell::Current().ShowMessage(InventoryExportRun::LargeDatabaseText(DBFileSize), MessageIcon::Information,
                                 MessageButtons::Ok);
}

bool SpiceworksExpFrm::SetDBPathBtn_Click()
{
    InventoryLocation& where = Link.Location;
    // An empty file name takes the default, so the dialog proposes a file name even in the home
    // folder.
    if (where.FileName.isEmpty())
        where.FileName = QString::fromUtf16(InventoryLocator::DefaultFileName);
    FileDialogRequest request;
    request.Filters = {QStringLiteral("Spiceworks SQLite Database (*.db)")};
    request.Title = QStringLiteral("Please choose your Spiceworks Inventory database file");
    // A found location opens the dialog at the known file; otherwise it opens in the home folder
    // with the default name.
    request.InitialFile = where.Found ? SourcePath() : QDir::homePath() + QLatin1Char('/') + where.FileName;
    request.Owner = this;
    const QString chosen = Shell::Current().ShowFileDialog(request);
    if (chosen.isEmpty())
        return false;
    // Any chosen path marks the location as found, even one with no file there; Verified then
    // decides between NoDatabase and Ready.
    const QFileInfo file(InventoryExportRun::WithDbSuffix(chosen));
    where.FileName = file.fileName();
    where.Folder = file.absolutePath() + QLatin1Char('/');
    where.Found = true;
    where.Verified = file.isFile();
    // The status rows are cleared so nothing from an earlier database stays beside the new path.
    ResetStatusGrid(SWStatGrid);
    SetStatus(SWStatGrid, "DBPathRow", SourcePath());
    if (!where.Verified) {
        SetPhase(InventoryPhase::NoDatabase);
        Shell::Current().ShowMessage(QStringLiteral("There is no database file at %1.").arg(SourcePath()),
                                     MessageIcon::Warning, MessageButtons::Ok);
        // Returns true even without a file. Callers tell a chosen but missing file by Verified,
        // and Start returns in that case.
        return true;
    }
    ShowSize(file.size());
    SetPhase(InventoryPhase::Ready);
    return true;
}

// ---- The run ----

void SpiceworksExpFrm::BackupAndAnalyze()
{
    // The timer is stopped so a blink from an earlier run no longer rewrites an icon in the grid
    // that is reset next.
    ForumsHelpBtn->hide();
    ScoreTimer.stop();
    ResetStatusGrid(SWStatGrid);
    SetPhase(InventoryPhase::Running);
    // The source is measured again on every run: the inventory program may have changed it.
    const QString source = SourcePath();
    SetStatus(SWStatGrid, "DBPathStatRow", QStringLiteral("Spiceworks DB Found"), QStringLiteral("Ok16"));
    SetStatus(SWStatGrid, "DBPathRow", source);
    ShowSize(QFileInfo(source).size());
    SetStatus(SWStatGrid, "DBBackupStatRow", QStringLiteral("Backing up Database"), QStringLiteral("BlueArrowRight16"));
    SetStatus(SWStatGrid, "DBEnhStatusRow", QStringLiteral("Analyzing..."), QStringLiteral("BlueArrowRight16"));

    // The scan's rows are read here, on the window's thread; the copy, the reading and the matching
    // run on a thread of their own and hand back one outcome.
    const QList<ScannedDevice> scanned = InventoryExportRun::ScannedDevices(Link.Browser);
    const QString tempRoot = Link.TempRoot;
    const OleDate today = OleDate::Now();
    // The outcome comes back under a lock both threads take, so whatever the run made is complete
    // when this thread reads it, and when the thread's captures are freed here with the thread.
    struct HandedOutcome {
        std::mutex Mutex;
        InventoryExportRun::Outcome Value;
    };
    // Shared ownership keeps the hand-over alive for both the thread's lambda and the finished
    // handler, whichever lets go last.
    auto handed = std::make_shared<HandedOutcome>();
    auto* progress = new InventoryRunProgress;
    // Everything is captured by value and the window is not captured, so the thread never touches
    // the window.
    QThread* worker = QThread::create([handed, source, scanned, today, tempRoot, progress] {
        InventoryExportRun::Outcome outcome = InventoryExportRun::Run(
            source, scanned, today, tempRoot, [progress](const QString& copyPath) { emit progress->BackedUp(copyPath); });
        std::lock_guard lock(handed->Mutex);
        handed->Value = std::move(outcome);
    });
    worker->setObjectName(QStringLiteral("InventoryExportRun"));
    progress->setParent(worker);
    // The signal is emitted on the worker thread, so the automatic connection queues ShowBackedUp
    // onto the window's thread. The progress object is parented to the thread object and freed
    // with it by deleteLater.
    connect(progress, &InventoryRunProgress::BackedUp, this, &SpiceworksExpFrm::ShowBackedUp);
    // On the thread's own object, so the lock is taken before the thread is freed even when the
    // window closed during the run.
    connect(worker, &QThread::finished, worker, [window = QPointer(this), worker, handed] {
        InventoryExportRun::Outcome outcome;
        {
            std::lock_guard lock(handed->Mutex);
            outcome = std::move(handed->Value);
        }
        // The QPointer is null when the window was destroyed during the run. The outcome is then
        // dropped, but the thread object is still freed.
        if (window)
            window->RunFinished(outcome);
        worker->deleteLater();
    });
    worker->start();
}

void SpiceworksExpFrm::ShowBackedUp(const QString& copyPath)
{
    // This arrives queued from the worker after the copy exists, while the reading may still be
    // going on.
    SetStatus(SWStatGrid, "DBBackupStatRow", QStringLiteral("Database Backed Up"), QStringLiteral("Ok16"));
    SetStatus(SWStatGrid, "DBBackupPathRow", copyPath);
}

void SpiceworksExpFrm::RunFinished(const InventoryExportRun::Outcome& outcome)
{
    // Last is what the preview, the playback and the export read from here on.
    Last = outcome;
    // A negative size means the run did not measure the source, and the size shown earlier stays.
    if (outcome.SourceBytes >= 0)
        ShowSize(outcome.SourceBytes);
    // An outcome that stopped at the backup stage shows the backup as failed and clears the copy
    // path and the analysis row.
    if (outcome.Reached == InventoryExportRun::Stage::Backup) {
        SetStatus(SWStatGrid, "DBBackupStatRow", QStringLiteral("Backup Failed"), QStringLiteral("OkNoOpaque16"));
        SetStatus(SWStatGrid, "DBBackupPathRow", QString());
        SetStatus(SWStatGrid, "DBEnhStatusRow", QString(), QStringLiteral("Blank16"));
    } else {
        // The copy's private folder is gone with the run, whatever its outcome.
        SetStatus(SWStatGrid, "DBBackupStatRow", QStringLiteral("Temp Backup Deleted"), QStringLiteral("Ok16"));
        SetStatus(SWStatGrid, "DBBackupPathRow", outcome.CopyPath);
        if (!outcome.CompanyFileName.isEmpty())
            CompanyFileName = outcome.CompanyFileName;
    }
    // Anything short of Analyzed ends in Failed, which offers Set DB Path and Analyze again. The
    // read stage also marks the analysis row as not read.
    if (outcome.Reached != InventoryExportRun::Stage::Analyzed) {
        if (outcome.Reached == InventoryExportRun::Stage::Read)
            SetStatus(SWStatGrid, "DBEnhStatusRow", QStringLiteral("Database Not Read"), QStringLiteral("OkNoOpaque16"));
        SetPhase(InventoryPhase::Failed);
        // The run's own message comes after the status rows are set, so they already read
        // correctly behind the message box.
        Shell::Current().ShowMessage(outcome.ErrorMessage, MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    ShowAnalysis();
}

void SpiceworksExpFrm::ShowAnalysis()
{
    const AnalysisResult& analysis = Last.Analysis;
    // Fill rebuilds every row hidden, and the timer reveals the enhanced ones.
    InventoryPreview::Fill(PreviewGrid, analysis.Rows);
    // Every row starts hidden, so only what is on screen counts: a long value of a device the
    // playback never reveals must not widen its column.
    GridRoutines::AutowidthGrid(PreviewGrid, false, false, false);
    PreviewArea->setCurrentWidget(PreviewView);
    // Only the score starts from the earlier tag's value; every other count starts at 0.
    ScoreCounts start;
    start.EnhScore = analysis.Tag.PrevScore;
    ShowScores(start);
    LastScoreInfoLB->setVisible(analysis.ShowTodayScore);
    LastScoreInfoLB->setText(QStringLiteral("Includes today's score of %1").arg(analysis.Totals.TodayScore));
    SetStatus(SWStatGrid, "DBEnhStatusRow", QStringLiteral("Processing..."), QStringLiteral("BlueArrowRight16"));
    SetPhase(InventoryPhase::Counting);
    // The clock and the animation both start at 0 here, so Advance receives the milliseconds
    // elapsed since this point.
    PlaybackClock.start();
    // The reveal count is the number of enhanced keys, and the animation's RevealIndex points into
    // that list in its order.
    Animation.Start(Targets(analysis), start, static_cast<int>(analysis.EnhancedKeys.size()), 0);
    // The first tick comes after 8 ms, and any tick may shorten the interval to 1 ms.
    ScoreTimer.start(Animation.IntervalMs());
}

void SpiceworksExpFrm::ShowScores(const ScoreCounts& shown)
{
    // Each name here must match an entry in ScorePanels, because value() gives a null label for a
    // name that is missing.
    ScoreLabels.value(QStringLiteral("EnhScoreLB"))->setText(QString::number(shown.EnhScore));
    ScoreLabels.value(QStringLiteral("TotalNamesEnhLB"))->setText(QString::number(shown.Names));
    ScoreLabels.value(QStringLiteral("TotalDevTypeEnhLB"))->setText(QString::number(shown.DeviceTypes));
    ScoreLabels.value(QStringLiteral("TotalOSEnhLB"))->setText(QString::number(shown.OperatingSystems));
    ScoreLabels.value(QStringLiteral("TotalManuEnhLB"))->setText(QString::number(shown.Manufacturers));
    ScoreLabels.value(QStringLiteral("TotalEnhLB"))->setText(QString::number(shown.TotalEnhancements));
    // The devices count reads "n of N" once it counts; until then it is a plain 0.
    ScoreLabels.value(QStringLiteral("TotalDevsEnhLB"))
        ->setText(shown.DevicesEnhanced == 0 ? QStringLiteral("0")
                                             : QStringLiteral("%1 of %2").arg(shown.DevicesEnhanced).arg(Last.DeviceCount));
}

void SpiceworksExpFrm::ScoreTimer_Timer()
{
    // After the playback, the same timer keeps firing every 1000 ms and only blinks.
    if (!Animation.Running()) {
        Blink();
        return;
    }
    const ScoreAnimation::Step step = Animation.Advance(PlaybackClock.elapsed());
    ShowScores(Animation.Shown());
    if (step.Finished) {
        EndAnimation();
        return;
    }
    if (step.RevealIndex >= 0) {
        // Rows are revealed by key, so a sort the user makes does not change which device each
        // tick shows.
        PreviewGrid.SetRowVisible(Last.Analysis.EnhancedKeys.value(step.RevealIndex), true);
        if (step.FitColumns)
            GridRoutines::AutowidthGrid(PreviewGrid, false, false, true);
    }
    // The interval may have dropped to 1 ms on this tick.
    ScoreTimer.setInterval(Animation.IntervalMs());
}

void SpiceworksExpFrm::EndAnimation()
{
    // The timer is not stopped. Running is now false, so each later tick, a second apart, goes to
    // Blink.
    ScoreTimer.setInterval(ScoreAnimation::FinishedIntervalMs);
    const bool enhanced = Last.Analysis.Totals.TotalEnh > 0;
    if (enhanced) {
        SetStatus(SWStatGrid, "DBEnhStatusRow", QStringLiteral("Enhancement Successful"), QStringLiteral("Ok16"));
        SetStatus(SWStatGrid, "DBReadyToExportRow", QStringLiteral("Ready to Export"), QStringLiteral("Ok16"));
        ProcessBtn->setText(QStringLiteral("Analyze Again"));
    } else {
        SetStatus(SWStatGrid, "DBEnhStatusRow", QStringLiteral("Enhancement Unsuccessful"),
                  QStringLiteral("OkNoOpaque16"));
        ForumsHelpBtn->show();
        ProcessBtn->setText(QStringLiteral("Process Again"));
    }
    // With changes, only the exported rows are shown and the box is checked; with no change, every
    // row is shown and the box is cleared.
    OnlyShowChangedCB->setChecked(enhanced);
    FilterEnhancedRows(enhanced);
    // The playback fits the columns as it reveals rows. The end fits them to the rows now shown
    // only after no change (every device is shown then) or a single one.
    if (Last.Analysis.Totals.TotalEnh <= 1)
        GridRoutines::AutowidthGrid(PreviewGrid, true, false, false);
    // ShownEnhanced is the only phase that offers Export CSV and the copy button.
    SetPhase(enhanced ? InventoryPhase::ShownEnhanced : InventoryPhase::ShownUnchanged);
}

void SpiceworksExpFrm::Blink()
{
    // The icon toggles on every tick, so it is on for one second and off for the next.
    BlinkShown = !BlinkShown;
    const bool enhanced = Last.Analysis.Totals.TotalEnh > 0;
    // After changes the Ready to Export row blinks; otherwise the analysis row blinks.
    const char* row = enhanced ? "DBReadyToExportRow" : "DBEnhStatusRow";
    const QString icon = enhanced ? QStringLiteral("Ok16") : QStringLiteral("OkNoOpaque16");
    SWStatGrid.SetCellIcon(QString::fromLatin1(row), 1, BlinkShown ? icon : QStringLiteral("Blank16"));
}

// ---- The preview ----

void SpiceworksExpFrm::FilterEnhancedRows(bool onlyEnhanced)
{
    InventoryPreview::FilterEnhancedRows(PreviewGrid, Last.Analysis.Rows, onlyEnhanced);
}

void SpiceworksExpFrm::HoldOriginals(bool held)
{
    InventoryPreview::ShowOriginals(PreviewGrid, held);
    // The heading tells which values the grid is showing.
    Label22->setText(held ? QStringLiteral("Original Spiceworks Database") : QStringLiteral("Database Import Preview"));
}

bool SpiceworksExpFrm::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    // Any mouse button holds the database's values in view.
    if (watched == Command1 && (press || release) && Command1->isEnabled())
        HoldOriginals(press);
    // Links open on release, not on press, so a press dragged off the label opens nothing.
    if (release && watched == Label1)
        OpenPage("purchase-and-pricing/");
    if (release && watched == Label8)
        OpenPage("spiceworks/");
    // The event is always passed on, so the button still gets its own press and release.
    return QDialog::eventFilter(watched, event);
}

void SpiceworksExpFrm::OpenPage(const char* path)
{
    Shell::Current().OpenLink(QUrl(ProgramInfo::WebSite() + QLatin1String(path)));
}

// ---- Leaving with the result ----

bool SpiceworksExpFrm::IsDatabaseFile(const QString& path) const
{
    // Both the canonical and the absolute database path are tried. canonicalFilePath is empty for
    // a file that does not exist, and the two can differ through links.
    const QString database = QFileInfo(SourcePath()).absoluteFilePath();
    const QFileInfo target(path);
    // A file that exists is compared by its canonical path, so a link to the database or to its
    // side files is caught; a new file is compared by its absolute path.
    const QString chosen = target.exists() ? target.canonicalFilePath() : target.absoluteFilePath();
    const QString canonical = QFileInfo(database).canonicalFilePath();
    for (const QString& name : {canonical, database}) {
        if (name.isEmpty())
            continue;
        // SQLite's own files beside the database belong to it as much as the file itself.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (chosen == name + QLatin1String(suffix))
                return true;
    }
    return false;
}

void SpiceworksExpFrm::ExportCSVBtn_Click()
{
    FileDialogRequest request;
    request.Title = QStringLiteral("Save Spiceworks Inventory CSV");
    request.Filters = {QStringLiteral("CSV File (*.csv)")};
    request.Open = false;
    request.DefaultSuffix = QStringLiteral("csv");
    request.Owner = this;
    if (Link.Location.Found)
        request.InitialFile = Link.Location.Folder + CompanyFileName + QStringLiteral(".csv");
    const QString path = Shell::Current().ShowFileDialog(request);
    if (path.isEmpty())
        return;
    // The check comes before saving, so the export never writes over the database or its -wal,
    // -shm or -journal files.
    if (IsDatabaseFile(path)) {
        Shell::Current().ShowMessage(QStringLiteral("The CSV cannot replace the Spiceworks database itself: please "
                                                    "choose another file name."),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    const ExportFile::Outcome saved =
        InventoryImportCsv::Save(path, InventoryPreview::RowsInOrder(PreviewGrid, Last.Analysis.Rows));
    if (saved.Saved)
        Shell::Current().ShowMessage(InventoryImportCsv::SavedText(path), MessageIcon::Information, MessageButtons::Ok);
    else
        Shell::Current().ShowMessage(InventoryImportCsv::NotSavedText(saved.Reason), MessageIcon::Warning,
                                     MessageButtons::Ok);
}

void SpiceworksExpFrm::CopyShareBtn_Click()
{
    // The copied text is built from the labels as shown, so it includes the "n of N" form of the
    // devices count.
    const auto caption = [this](const char* label) { return ScoreLabels.value(QString::fromLatin1(label))->text(); };
    CopyText = InventoryImportCsv::CopiedScoresText({caption("EnhScoreLB"), caption("TotalNamesEnhLB"),
                                                     caption("TotalDevTypeEnhLB"), caption("TotalOSEnhLB"),
                                                     caption("TotalManuEnhLB"), caption("TotalEnhLB"),
                                                     caption("TotalDevsEnhLB")});
    // The button is disabled during the tries so a second click cannot start another round;
    // FinishCopy enables it again from the phase.
    CopyShareBtn->setEnabled(false);
    CopyAttempt(1);
}

void SpiceworksExpFrm::CopyAttempt(int attempt)
{
    // Another program may hold the clipboard for a moment: a few tries, a timer apart, so the
    // window goes on answering in between.
    Shell::Current().SetClipboardText(CopyText);
    // Reading the clipboard back decides success. On the fifth try FinishCopy runs anyway and
    // reports a failure if the text differs.
    if (Shell::Current().ClipboardText() == CopyText || attempt >= CopyTries) {
        FinishCopy();
        return;
    }
    // Retrying on a timer keeps the event loop running. The timer is tied to this, so a closed
    // window drops the pending try.
    QTimer::singleShot(CopyRetryMs, this, [this, attempt] { CopyAttempt(attempt + 1); });
}

void SpiceworksExpFrm::FinishCopy()
{
    // The button is restored from the phase table, not simply set to true, so a phase change
    // during the tries is respected.
    CopyShareBtn->setEnabled(InventoryWindowState::ButtonsFor(CurrentPhase).CopyShare);
    if (Shell::Current().ClipboardText() != CopyText) {
        Shell::Current().ShowMessage(QStringLiteral("There was a problem copying your enhancement scores.\n\nPlease "
                                                    "try again or contact %1 for help.")
                                         .arg(ProgramInfo::SupportAddress()),
                                     MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    Shell::Current().ShowMessage(QStringLiteral("Thank you for using Quarvelin.  If we helped you today, please tell "
                                                "others about us!\n\nThe following was copied to your copy/paste "
                                                "clipboard.  Feel free to use only what you need.\n\n")
                                     + CopyText,
                                 MessageIcon::Information, MessageButtons::Ok);
}

// ---- Closing ----

void SpiceworksExpFrm::reject()
{
    // Esc and Exit close only while Exit is offered; the close box always closes.
    if (!ClosingByBox && !ExitBtn->isEnabled())
        return;
    QDialog::reject();
}

void SpiceworksExpFrm::closeEvent(QCloseEvent* event)
{
    // The flag is true only while the base closeEvent runs and calls reject, so a close by the box
    // passes reject's check.
    ClosingByBox = true;
    QDialog::closeEvent(event);
    ClosingByBox = false;
}
