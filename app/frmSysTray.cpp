/*
 * Wraps a QSystemTrayIcon that exists only when the desktop has a tray. Each method keeps its own
 * copy of the tip, captions and icon key, and passes a change on to the icon only when there is
 * one. HandleActivation, connected in the constructor, turns the desktop's click reasons into the
 * button-numbered signals.
 */
#include "app/frmSysTray.h"

#include "core/OleDate.h"

void frmSysTray::ShowProgram(const KeyedImageList& icons16)
{
    AddMenuItem(QStringLiteral("-"));
    SetToolTip(QStringLiteral("Quarvelin Professional: ") + OleDate::Now().ToText());
    // A missing picture leaves the icon as it was.
    const QImage radar = icons16.Picture(QStringLiteral("Radar16"));
    if (!radar.isNull())
        SetIconHandle(QIcon(QPixmap::fromImage(radar)), icons16.Position(QStringLiteral("Radar16")));
}

frmSysTray::frmSysTray(QObject* parent) : QObject(parent)
{
    // Item 0 exists from the start, so the first AddMenuItem overwrites it and returns 0, and the
    // second appends and returns 1.
    MenuCaptions << QString();
    Tip = QStringLiteral("Quarvelin Network Discovery");
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    Tray = new QSystemTrayIcon(this);
    Tray->setToolTip(Tip);
    connect(Tray, &QSystemTrayIcon::activated, this, &frmSysTray::HandleActivation);
    connect(Tray, &QSystemTrayIcon::messageClicked, this, &frmSysTray::BalloonClicked);
    Tray->show();
}

frmSysTray::~frmSysTray()
{
    if (Tray)
        Tray->hide();
}

void frmSysTray::SetIconHandle(const QIcon& icon, qint64 iconKey)
{
    // A key of 0 matches the starting key, so it is ignored until another key has been set.
    if (iconKey == CurrentIconKey)
        return;
    CurrentIconKey = iconKey;
    if (Tray)
        Tray->setIcon(icon);
}

void frmSysTray::SetToolTip(const QString& tip)
{
    if (tip.isEmpty())
        return;
    // A 200-character text keeps its first 127.
    Tip = tip.left(TipLimit);
    if (Tray)
        Tray->setToolTip(Tip);
}

int frmSysTray::AddMenuItem(const QString& caption)
{
    if (!FirstItemUsed) {
        FirstItemUsed = true;
        MenuCaptions[0] = caption;
        return 0;
    }
    MenuCaptions << caption;
    return MenuCaptions.size() - 1;
}

void frmSysTray::HandleActivation(QSystemTrayIcon::ActivationReason reason)
{
    // The desktop reports whole clicks, not presses and releases: a left click is the left
    // button's "down" (which the program raises on release), a right click both right events.
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT SysTrayMouseDown(1);
        break;
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT SysTrayDoubleClick(1);
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT SysTrayMouseDown(2);
        Q_EMIT SysTrayMouseUp(2);
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
