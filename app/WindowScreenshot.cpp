#include "app/WindowScreenshot.h"

#include "core/Shell.h"

#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace WindowScreenshot {

bool CopyWindowToClipboard(QWidget* window, int bringToTop)
{
    if (!window)
        return false;
    if (bringToTop == 1) {
        window->raise();
        window->activateWindow();
    }
    QPixmap picture;
    // Reading the screen gives the frame too; Wayland and headless platforms refuse it, and then
    // the window paints its own contents.
    if (QScreen* screen = window->screen(); screen && window->isVisible()) {
        const QRect frame = window->frameGeometry();
        picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    if (picture.isNull() || picture.size().isEmpty())
        picture = window->grab();
    if (picture.isNull())
        return false;
    return Shell::Current().SetClipboardImage(picture.toImage());
}

} // namespace WindowScreenshot
