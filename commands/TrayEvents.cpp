/*
 * Restores the window from the tray icon: a left or right press raises it, maximising it first if
 * it was minimised, and moving over the icon copies the caption into the icon's tip.
 */
#include "commands/TrayEvents.h"

#include "commands/CommandServices.h"

namespace TrayEvents {

void SysTrayMouseDown(WindowControl& window, int button)
{
    if (button != 1 && button != 2)
        return;
    if (window.IsMinimised())
        window.ShowMaximised();
    window.ShowAndRaise();
}

void SysTrayMouseMove(WindowControl& window)
{
    window.SetTrayTip(window.Caption());
}

} // namespace TrayEvents
