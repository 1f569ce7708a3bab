#pragma once
// The main window's working area: three side-by-side slots (left, centre, right) divided by two
// sizer bars, each slot showing one pane. This class keeps the layout values and computes where
// every piece goes; a PaneHost moves the real widgets. Panes fit their own contents through sizer
// callbacks registered under the pane's name with the suffix "_RegSizer" (called while the
// placement is being applied) or "_ActXSizer" (called after it).

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

enum class WindowState { Normal = 0, Minimised = 1, Maximised = 2 };

// What the layout asks of the window. Names are the widgets' object names.
class PaneHost {
public:
    virtual ~PaneHost() = default;
    // One placement's moves are applied between these two calls.
    virtual void BeginPlacement() = 0;
    virtual void EndPlacement() = 0;
    // A negative width or height means an empty widget.
    virtual void SetGeometry(const QString& name, const QRect& rect) = 0;
    virtual void Resize(const QString& name, const QSize& size) = 0;
    virtual void Move(const QString& name, const QPoint& position) = 0;
    virtual int Width(const QString& name) const = 0;
    virtual void SetVisible(const QString& name, bool visible) = 0;
    virtual void Repaint(const QString& name) = 0;
    // A pane comes into a slot: its grids take up drawing again and are shown. A pane leaves: its
    // grids are hidden and stop drawing.
    virtual void PaneEntering(const QString& pane) = 0;
    virtual void PaneLeaving(const QString& pane) = 0;
};

class PaneLayout {
public:
    enum Slot { LeftSlot = 0, CenterSlot = 1, RightSlot = 2 };
    enum class SizerKind { Reg, ActX };

    static constexpr int ParkedPosition = -10000;
    static constexpr int LogoRoomWidth = 1470;
    static inline const QString LeftSizer = QStringLiteral("LeftSizerPB");
    static inline const QString RightSizer = QStringLiteral("RightSizerPB");
    static inline const QString DarkTopBar = QStringLiteral("DarkTopBarPB");
    static inline const QString MiniToolbar = QStringLiteral("MiniToolbarPB");
    static inline const QString Logo = QStringLiteral("QuarvelinLogoBluePB");

    explicit PaneLayout(PaneHost& host);

    // Layout values, in pixels of the client area.
    int ClientWidth = 0;
    int ClientHeight = 0;
    int PaneTop = 149;
    int PaneHeight = 800;
    int PaneBottomMargin = 25;
    int SizerWidth = 8;
    int LeftSizerStart = -7;
    int LeftPaneWidth = 0;
    int CenterPaneLeft = 0;
    int RightSizerLeft = 0;
    int RightPaneLeft = 0;
    int RightPaneWidth = 0; // 0: the right slot is closed
    WindowState LastWindowState = WindowState::Normal;
    bool LogoHidden = false;
    // The width of the diagnostic strip on the dark bar while it is shown, else 0: the logo gives
    // way when both would not fit.
    int DiagnosticsWidth = 0;
    // The width a side pane opens at when a command brings it into a closed right slot.
    static constexpr int RightPaneOpenWidth = 400;

    // Fills the slots before the layout is initialised (the placeholder panes).
    void SetSlotPanes(const QString& left, const QString& center, const QString& right);
    QString SlotPane(Slot slot) const { return Slots[slot].Pane; }
    int LeftSizerX() const { return LeftBarX; }

    void RegisterSizer(const QString& pane, SizerKind kind, std::function<void()> sizer);
    bool MethodExists(const QString& name) const { return Sizers.contains(name); }

    void InitPaneLayout();
    void LoadPaneLayout(const QString& layoutName);
    void SwapPane(const QString& newPane, const QString& currentPane, bool placeSizers);
    void PlaceLeftSizer(int x);
    void PlaceRightSizer(int x, bool resizeBar);
    // Lays out the top bars and re-places the right bar for a new client size. `statsGridWidth`
    // is the width of the status grid on the dark bar when it is visible, else 0.
    void FormResize(int clientWidth, int clientHeight, int statsGridWidth);
    // Shows or hides the diagnostic strip of that width (0: hidden) and lets the logo give way.
    void ShowDiagnostics(int statsGridWidth);

    // A command's pane in the right slot: opening it takes the slot (opening the slot at
    // RightPaneOpenWidth when it was closed); closing it gives the slot back to the pane and
    // width it had before. Closing a pane that is not there changes nothing.
    void OpenRightPane(const QString& pane);
    void CloseRightPane(const QString& pane);
    bool RightPaneShows(const QString& pane) const { return RightPaneWidth > 0 && Slots[RightSlot].Pane == pane; }

    // The width of the right slot: from the right bar's inner edge to the client area's right edge.
    int RightSlotWidth() const { return ClientWidth - RightPaneLeft; }

private:
    struct PaneSlot {
        QString Pane;
        QString RegSizerName;
        QString ActXSizerName;
    };
    void CallSizer(const QString& name);
    void PlaceLogo();

    PaneHost& Host;
    std::array<PaneSlot, 3> Slots;
    QHash<QString, std::function<void()>> Sizers;
    int LeftBarX = 0;
    // What the right slot held before a command's pane took it.
    QString PaneBeforeCommand;
    int WidthBeforeCommand = 0;
};

// A grey text colour that reads well on the given background (0x00BBGGRR; negative values are
// system colours and give negative parts, as the arithmetic falls).
int ContrastTextColor(int backColour);
