/*
 * Computes the three-slot layout and applies it through PaneHost calls. Placing a bar sets both
 * slots beside it. Geometries and _RegSizer callbacks run inside one BeginPlacement/EndPlacement
 * pair; _ActXSizer callbacks and repaints run after it. SwapPane changes which pane a slot shows.
 * OpenRightPane and CloseRightPane build on SwapPane to lend the right slot to a command's pane
 * and then give it back.
 */
#include "app/PaneLayout.h"

#include <cmath>

PaneLayout::PaneLayout(PaneHost& host) : Host(host) {}

void PaneLayout::SetSlotPanes(const QString& left, const QString& center, const QString& right)
{
    Slots[LeftSlot] = {left, {}, {}};
    Slots[CenterSlot] = {center, {}, {}};
    Slots[RightSlot] = {right, {}, {}};
}

void PaneLayout::RegisterSizer(const QString& pane, SizerKind kind, std::function<void()> sizer)
{
    // The key matches what SwapPane looks up. A sizer registered after its pane entered a slot is
    // not used until that pane is swapped in again, and registering under the same key replaces
    // the callback.
    Sizers.insert(pane + (kind == SizerKind::Reg ? QStringLiteral("_RegSizer") : QStringLiteral("_ActXSizer")),
                  std::move(sizer));
}

void PaneLayout::CallSizer(const QString& name)
{
    if (name.isEmpty())
        return;
    // An empty name, an unregistered name or an empty function does nothing.
    if (const auto it = Sizers.constFind(name); it != Sizers.cend() && it.value())
        it.value()();
}

void PaneLayout::InitPaneLayout()
{
    PaneTop = 149;
    PaneHeight = 800;
    PaneBottomMargin = 25;
    Host.Move(Slots[LeftSlot].Pane, QPoint(0, PaneTop));
    SizerWidth = 8;
    Host.Resize(LeftSizer, QSize(SizerWidth, PaneHeight));
    Host.Resize(RightSizer, QSize(SizerWidth, PaneHeight));
    // The start is -7. If the host reports the bar as 8 wide, PlaceLeftSizer(-7) gives a left pane
    // of width -7 and a centre starting at 1, so both panes begin empty. PlaceRightSizer(0) is
    // then refused, because 0 is left of that 1.
    LeftSizerStart = 1 - SizerWidth;
    PlaceLeftSizer(LeftSizerStart);
    RightPaneWidth = 0;
    PlaceRightSizer(0, false);
}

void PaneLayout::LoadPaneLayout(const QString& layoutName)
{
    // Only this layout name swaps panes in. Any other name just re-places both bars at their
    // stored positions.
    if (layoutName == u"QuarvelinisPanes") {
        SwapPane(QStringLiteral("SourcesPanePB"), Slots[LeftSlot].Pane, false);
        SwapPane(QStringLiteral("NetBrowserPanePB"), Slots[CenterSlot].Pane, false);
        SwapPane(QStringLiteral("DetailPB"), Slots[RightSlot].Pane, false);
    }
    PlaceLeftSizer(LeftBarX);
    PlaceRightSizer(RightSizerLeft, false);
}

void PaneLayout::SwapPane(const QString& newPane, const QString& currentPaneRef, bool placeSizers)
{
    // Callers pass a slot's own pane name, which the swap overwrites: keep a copy.
    const QString currentPane = currentPaneRef;
    if (newPane == currentPane)
        return;
    // A pane name that no slot holds falls through to the right slot.
    PaneSlot& slot = Slots[LeftSlot].Pane == currentPane     ? Slots[LeftSlot]
                     : Slots[CenterSlot].Pane == currentPane ? Slots[CenterSlot]
                                                             : Slots[RightSlot];
    slot.Pane = newPane;
    Host.SetVisible(newPane, true);
    const QString reg = newPane + QStringLiteral("_RegSizer");
    const QString actX = newPane + QStringLiteral("_ActXSizer");
    // A name is kept only if its sizer is registered now, so CallSizer skips the rest later.
    slot.RegSizerName = MethodExists(reg) ? reg : QString();
    slot.ActXSizerName = MethodExists(actX) ? actX : QString();

    // The new pane is told it is entering before the old pane is told it is leaving. The old pane
    // is then hidden and parked at ParkedPosition.
    Host.PaneEntering(newPane);
    Host.PaneLeaving(currentPane);
    Host.SetVisible(currentPane, false);
    Host.Move(currentPane, QPoint(ParkedPosition, ParkedPosition));

    if (placeSizers) {
        PlaceLeftSizer(LeftBarX);
        PlaceRightSizer(RightSizerLeft, false);
    }
}

void PaneLayout::PlaceLeftSizer(int x)
{
    LeftPaneWidth = x;
    CenterPaneLeft = x + Host.Width(LeftSizer);
    // A left bar at or past a placed right bar would leave the centre pane no room.
    if (RightSizerLeft != 0 && CenterPaneLeft >= RightSizerLeft)
        return;
    // A bar left of the window's edge stays there, partly outside: the bars lie above the panes, so
    // at 0 it would cover the first pixels of the centre pane.
    LeftBarX = x;

    const PaneSlot& left = Slots[LeftSlot];
    const PaneSlot& center = Slots[CenterSlot];
    Host.BeginPlacement();
    Host.SetGeometry(LeftSizer, QRect(LeftBarX, PaneTop, Host.Width(LeftSizer), PaneHeight));
    Host.SetGeometry(left.Pane, QRect(0, PaneTop, LeftPaneWidth, PaneHeight));
    Host.SetGeometry(center.Pane, QRect(CenterPaneLeft, PaneTop, RightSizerLeft - CenterPaneLeft, PaneHeight));
    CallSizer(left.RegSizerName);
    CallSizer(center.RegSizerName);
    Host.EndPlacement();

    Host.Repaint(left.Pane);
    CallSizer(left.ActXSizerName);
    CallSizer(center.ActXSizerName);
    Host.Repaint(center.Pane);
}

void PaneLayout::PlaceRightSizer(int x, bool resizeBar)
{
    RightSizerLeft = x;
    // The bar's inner width: the same 8 pixels as its outer width here.
    RightPaneLeft = x + SizerWidth;
    // A bar at or left of the centre pane's left edge would leave the centre no width, so nothing
    // is placed.
    if (RightSizerLeft <= CenterPaneLeft)
        return;

    const PaneSlot& center = Slots[CenterSlot];
    const PaneSlot& right = Slots[RightSlot];
    Host.BeginPlacement();
    if (resizeBar)
        Host.SetGeometry(RightSizer, QRect(x, PaneTop, SizerWidth, PaneHeight));
    else
        Host.Move(RightSizer, QPoint(x, PaneTop));
    Host.Resize(center.Pane, QSize(RightSizerLeft - CenterPaneLeft, PaneHeight));
    Host.SetGeometry(right.Pane, QRect(RightPaneLeft, PaneTop, RightSlotWidth(), PaneHeight));
    CallSizer(center.RegSizerName);
    CallSizer(right.RegSizerName);
    Host.EndPlacement();

    CallSizer(center.ActXSizerName);
    CallSizer(right.ActXSizerName);
    Host.Repaint(center.Pane);
    Host.Repaint(right.Pane);
}

void PaneLayout::FormResize(int clientWidth, int clientHeight, int statsGridWidth)
{
    ClientWidth = clientWidth;
    ClientHeight = clientHeight;
    // For example, a client height of 1000 gives panes 1000 - 25 - 149 = 826 pixels high.
    PaneHeight = ClientHeight - PaneBottomMargin - PaneTop;
    // With the right slot closed the bar goes to x = ClientWidth. The right slot's width is then
    // ClientWidth - (ClientWidth + 8) = -8, an empty widget.
    PlaceRightSizer(ClientWidth - RightPaneWidth, true);

    Host.BeginPlacement();
    Host.SetGeometry(DarkTopBar, QRect(0, 23, ClientWidth, 100));
    Host.SetGeometry(MiniToolbar, QRect(0, 124, ClientWidth, 64));
    Host.Move(Logo, QPoint(ClientWidth - 220, 23));
    DiagnosticsWidth = statsGridWidth;
    PlaceLogo();
    Host.EndPlacement();
}

void PaneLayout::ShowDiagnostics(int statsGridWidth)
{
    DiagnosticsWidth = statsGridWidth;
    Host.BeginPlacement();
    PlaceLogo();
    Host.EndPlacement();
}

void PaneLayout::PlaceLogo()
{
    // For example, a width of 1600 with a 200-pixel strip is below 1670, so the logo hides.
    // Visibility is set only when this state changes.
    const bool hide = ClientWidth < LogoRoomWidth + DiagnosticsWidth;
    if (hide != LogoHidden)
        Host.SetVisible(Logo, !hide);
    LogoHidden = hide;
}

void PaneLayout::OpenRightPane(const QString& pane)
{
    const QString current = Slots[RightSlot].Pane;
    if (current != pane) {
        // A command pane that replaces another one gives the slot back to what the first replaced.
        if (PaneBeforeCommand.isEmpty()) {
            PaneBeforeCommand = current;
            WidthBeforeCommand = RightPaneWidth;
        }
        SwapPane(pane, current, false);
    }
    // An open slot keeps its width; a closed one opens at 400.
    if (RightPaneWidth == 0)
        RightPaneWidth = RightPaneOpenWidth;
    PlaceRightSizer(ClientWidth - RightPaneWidth, true);
}

void PaneLayout::CloseRightPane(const QString& pane)
{
    if (Slots[RightSlot].Pane != pane)
        return;
    // Without a pane to give it back to, the slot goes to the detail pane, closed.
    const bool known = !PaneBeforeCommand.isEmpty();
    SwapPane(known ? PaneBeforeCommand : QStringLiteral("DetailPB"), pane, false);
    RightPaneWidth = known ? WidthBeforeCommand : 0;
    PaneBeforeCommand.clear();
    PlaceRightSizer(ClientWidth - RightPaneWidth, true);
}

int ContrastTextColor(int backColour)
{
    // Truncating division and a remainder with the dividend's sign, as C++ has them.
    const double r = backColour % 256;
    const double g = (backColour / 256) % 256;
    const double b = (backColour / 65536) % 256;
    // For example, 0x00FFFFFF gives r = g = b = 255. The weights sum to 1, so the brightness is
    // 255, which is at least 150, and dark grey 80,80,80 is returned.
    const double brightness = std::sqrt(0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
    const auto rgb = [](int red, int green, int blue) { return red | (green << 8) | (blue << 16); };
    return brightness >= 150 ? rgb(80, 80, 80) : rgb(230, 230, 230);
}
