#pragma once
// The inventory export window: the user's inventory database is copied and analyzed against the
// scan on a thread of its own (the window keeps answering), the proposal is shown as a preview
// with animated scores, and the import CSV and the score summary leave from here. The database
// itself is only ever read: the copy comes from it opened read-only, and the CSV may not be saved
// over it. A failed copy or reading always leaves Set DB Path, Analyze and Exit working.

#include "browser/NetBrowser.h"
#include "export/InventoryExportRun.h"
#include "export/InventoryLocator.h"
#include "export/InventoryWindowState.h"
#include "export/ScoreAnimation.h"
#include "platform/grid/Grid.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <cstdint>

class GridView;
class NetBrowser;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

class SpiceworksExpFrm final : public QDialog {
    Q_OBJECT
public:
    struct Links {
        const NetBrowser& Browser;
        // Where start-up found the database; the window changes it when the user picks a file.
        InventoryLocation& Location;
        GridImageList Icons16;
        // Where the private folder of the copy is made; "" for the system's temporary folder.
        QString TempRoot;
    };

    explicit SpiceworksExpFrm(Links links, QWidget* parent = nullptr);
    ~SpiceworksExpFrm() override;

    // The start sequence: once, when the window is first shown.
    void Start();
    InventoryPhase Phase() const { return CurrentPhase; }
    const Grid& Status() const { return SWStatGrid; }
    const Grid& Preview() const { return PreviewGrid; }
    const InventoryExportRun::Outcome& LastRun() const { return Last; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildScorePanels();
    void SetPhase(InventoryPhase phase);
    QString SourcePath() const;
    void ShowSize(std::int64_t bytes);
    bool SetDBPathBtn_Click();
    void ApplySizeRule();
    void BackupAndAnalyze();
    void ShowBackedUp(const QString& copyPath);
    void RunFinished(const InventoryExportRun::Outcome& outcome);
    void ShowAnalysis();
    void ShowScores(const ScoreCounts& shown);
    // Plays the score animation one step on (or blinks the result once it has ended).
    void ScoreTimer_Timer();
    void EndAnimation();
    void Blink();
    void FilterEnhancedRows(bool onlyEnhanced);
    void HoldOriginals(bool held);
    void ExportCSVBtn_Click();
    bool IsDatabaseFile(const QString& path) const;
    void CopyShareBtn_Click();
    void CopyAttempt(int attempt);
    void FinishCopy();
    void OpenPage(const char* path);

    Links Link;
    InventoryPhase CurrentPhase = InventoryPhase::Opened;
    bool Started = false;
    bool ClosingByBox = false;
    std::int64_t DBFileSize = 0;
    QString CompanyFileName;
    InventoryExportRun::Outcome Last;
    ScoreAnimation Animation;
    QElapsedTimer PlaybackClock;
    QTimer ScoreTimer;
    bool BlinkShown = true;
    QString CopyText;

    Grid SWStatGrid;
    Grid PreviewGrid;
    GridView* StatusView = nullptr;
    GridView* PreviewView = nullptr;
    QStackedWidget* PreviewArea = nullptr;
    QPushButton* SetDBPathBtn = nullptr;
    QPushButton* ProcessBtn = nullptr;
    QPushButton* ForumsHelpBtn = nullptr;
    QPushButton* CopyShareBtn = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* ExportCSVBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    QCheckBox* OnlyShowChangedCB = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* LastScoreInfoLB = nullptr;
    QHash<QString, QLabel*> ScoreLabels;
};
