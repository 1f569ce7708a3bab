#pragma once
// A picture of a whole window, frame and title bar included where the desktop lets us read the
// screen (X11), else of its contents, put on the clipboard.

class QWidget;

namespace WindowScreenshot {

// `bringToTop` 1 raises the window first (any other value captures it where it is). True when
// the picture reached the clipboard.
bool CopyWindowToClipboard(QWidget* window, int bringToTop);

} // namespace WindowScreenshot
