#pragma once
// The tray icon's events: a left or right press brings the window back (a minimised one
// maximised) and to the front; the icon's tip follows the window's caption.

class WindowControl;

namespace TrayEvents {

// `button`: 1 left, 2 right; other buttons do nothing.
void SysTrayMouseDown(WindowControl& window, int button);
void SysTrayMouseMove(WindowControl& window);

} // namespace TrayEvents
