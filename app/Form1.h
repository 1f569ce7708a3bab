#pragma once
// The main window: the root object of the program. It runs the start-up sequence in its fixed
// order, lays out its panes, keeps the activity log and the settings, and ends the program through
// its shutdown sequence.

#include "app/PaneLayout.h"
#include "core/ConfigFile.h"
#include "core/KeyedCollection.h"
#include "platform/imagelist/KeyedImageList.h"
#include "platform/kernelobj/modMainAppMutex.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ActivityLog;
class BrowserPane;
class Grid;
class GridView;
class IcmpService;
class NetBrowserHandlers;
class QCheckBox;
class QLabel;
class QPushButton;
class QThread;
class SettingsForm;
class frmSysTray;
struct sqlite3;

class Form1 final : public QMainWindow, private PaneHost, private ConfigHost {
    Q_OBJECT
public:
    // The command-line argument that ends the program at once without a message (for scripts that
    // only check that it starts).
    static inline const QString ExitAtStartArgument = QStringLiteral("--exit-at-start");
    static inline const QString DeveloperMarkerFile = QStringLiteral("Kp7Rw2Xq9Lm4Tz8Vb5.dat");
    static inline const QString AssetDatabaseFile = QStringLiteral("QuarvelinDetect.db");

    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; false when it ended the program early (the shutdown then ran).
    bool Form_Load(const QStringList& arguments);
    // The close request: false when the user chose to keep the program running.
    bool Form_QueryUnload();
    // The shutdown sequence; its last step ends the process (EndProcess).
    void Form_Unload();

    void AddListGridInfo(const QString& text, bool addAlways, bool writeLog);
    void Form_Resize();
    void CopyListGridBtn_Click();
    void QuarvelinLogoBluePB_Click();
    // The scan engine's entry points the browser calls: queue a /24 group for scanning, and run
    // one turn of the engine's main loop. They do nothing until the engine exists.
    void QueueScanGroup(const QString& prefix);
    void MasterTmr_Timer();

    // Replaceable for tests: how the process ends, and what the engine reports and does at shutdown.
    std::function<void()> EndProcess;
    std::function<int()> CountRunningTasks = [] { return 0; };
    std::function<int()> CountBusyWorkers = [] { return 0; };
    std::function<void(int boundMs)> StopWorkers = [](int) {};
    std::function<void()> AbortCommand = [] {};

    // State the Parts name.
    bool FormLoading = false;
    bool DeveloperMode = false;
    bool AppQuitting = false;
    bool EngineErrorsResume = false;
    bool EngineHealthy = false;
    bool PresenceScansOn = false;
    bool SpiceworksPresent = false;
    bool SpiceworksFolderFound = false;
    bool SpiceworksDbFound = false;
    QString SpiceworksDbName;
    QString SpiceworksDbFolder;
    QString LocalComputerName;
    QString LocalAddress;
    QString AssetDatabasePath;
    QString InstallationId;
    QStringList LocalAddresses;
    int LiveScanLimit = 0;
    int PresenceScanLimit = 0;
    int GlobalThreadLimit = 0;
    int DiscoveryWorkerIndex = 0;
    int UDPSocket = 0;
    ConfigValues Settings;
    KeyedCollection SettingsColPrv;
    QStringList StepsRun; // names of the start-up and shutdown steps, in the order they ran

    PaneLayout Layout{*this};
    Grid* ListGrid = nullptr;
    Grid* SourcesGrid = nullptr;
    Grid* NetBrowserGrid = nullptr;
    Grid* DetailGrid = nullptr;
    // Holding tables of the scanner's own sweep results; only the engine's debug view shows them.
    Grid* DiscGrid = nullptr;
    Grid* DeadIPGrid = nullptr;
    NetBrowserHandlers* BrowserHandlers = nullptr;
    int BrowserGroupRows = 0;
    KeyedImageList vbaIL16{QSize(16, 16)};
    KeyedImageList vbaIL32{QSize(32, 32)};
    KeyedImageList vbaIL17{QSize(9, 17)};
    KeyedImageList PingIml16x11Flags{QSize(16, 16)};
    frmSysTray* Tray = nullptr;
    QPointer<SettingsForm> SettingsDialog;
    BrowserPane* WebBrowser1 = nullptr;
    QCheckBox* WelcomeDispStartCB = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Dragging the sizer bars with the left button moves them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PaneHost
    void BeginPlacement() override;
    void EndPlacement() override;
    void SetGeometry(const QString& name, const QRect& rect) override;
    void Resize(const QString& name, const QSize& size) override;
    void Move(const QString& name, const QPoint& position) override;
    int Width(const QString& name) const override;
    void SetVisible(const QString& name, bool visible) override;
    void Repaint(const QString& name) override;
    void PaneEntering(const QString& pane) override;
    void PaneLeaving(const QString& pane) override;
    // ConfigHost
    QString GetColPosFromList() override;
    void SetColPosFromList(const QString& layout) override;
    void SetDefaultCols(bool restoreOrder) override;
    void SetHeaderTextColors() override;
    void CreateStartTBsReBar(bool show) override;
    std::optional<bool> ToolbarButtonChecked(const QString& key) override;
    void SetToolbarButtonChecked(const QString& key, bool checked) override;
    void LockBrowserColumns() override;
    std::optional<bool> WelcomeCheckBoxTicked() override;
    void SetWelcomeCheckBox(bool ticked) override;

    void BuildWidgets();
    QWidget* AddPane(const QString& name, const QColor& background);
    // A grid pane: the caption strip at its top, the grid's view below it.
    GridView* AddGridPane(const QString& pane, const QString& caption, Grid& grid);
    void CreateGrids();
    void BindNetBrowser();
    void BindSourcesGrid();
    void PaintPaneCaption(const QString& pane, const QColor& color);
    QWidget* Widget(const QString& name) const { return Widgets.value(name); }
    // Runs one named step; a step that throws is skipped and the sequence goes on.
    void RunStep(const char* name, const std::function<void()>& step);
    // The end of start-up before the window is shown: runs the shutdown sequence.
    bool EarlyEnd(const char* name);

    void FindSpiceworks();
    void CreateNamedObjects();
    void OpenPingHandle();
    void OpenAssetDatabase();
    void MakeOwnScanGroups();
    void ReadInstallationId();
    void SetTrayIcon();
    void CloseWelcomePanel();
    void AnythingBtn_Click();

    QHash<QString, QWidget*> Widgets;
    QHash<QString, bool> ToolbarChecks; // the browser toolbar's check buttons until the toolbars exist
    QHash<QString, bool> ToolbarEnabled; // the browser toolbar's enabled buttons until the toolbars exist
    std::unique_ptr<ActivityLog> Log;
    GridView* ListGridView = nullptr;
    GridView* SourcesGridView = nullptr;
    GridView* NetBrowserGridView = nullptr;
    GridView* DetailGridView = nullptr;
    modMainAppMutex::KernelHandle MutexHandle = 0;
    QHash<QString, modMainAppMutex::KernelHandle> SemaphoreHandles;
    IcmpService* PingIcmpHandle = nullptr;
    sqlite3* AssetDbConnection = nullptr;
    QPointer<QThread> NodeStatusThread;
    bool ConfigLoaded = false;
    int SizerGrabOffset = 0; // where in the bar the pointer took it
    bool Unloading = false;
    // Every grid of the window, for suspending and releasing their drawing together.
    std::vector<Grid*> AllGrids() const;
};
