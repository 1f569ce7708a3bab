#pragma once
// The program's icon in the desktop's notification area. It shows a picture and a tip and turns
// clicks on the icon into events for the main window. Desktops without a notification area get
// no icon; the program goes on without it.

#include "platform/imagelist/KeyedImageList.h"

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>

class frmSysTray final : public QObject {
    Q_OBJECT
public:
    // The tip holds at most this many characters; longer texts are cut.
    static constexpr int TipLimit = 127;

    explicit frmSysTray(QObject* parent = nullptr);
    ~frmSysTray() override;

    // Closes the menu's command items with a separator and shows the program's radar picture and
    // a tip naming the program and when it started.
    void ShowProgram(const KeyedImageList& icons16);

    // A new picture; the same picture again changes nothing.
    void SetIconHandle(const QIcon& icon, qint64 iconKey);

    // An empty text keeps the previous tip.
    void SetToolTip(const QString& tip);
    QString ToolTip() const { return Tip; }

    // The first call uses item 0, later calls add items after it. The menu is never displayed.
    int AddMenuItem(const QString& caption);
    QStringList MenuItemCaptions() const { return MenuCaptions; }

    // Turns a click the desktop reports into the events below.
    void HandleActivation(QSystemTrayIcon::ActivationReason reason);

Q_SIGNALS:
    // Buttons: 1 left, 2 right.
    void SysTrayMouseDown(int button);
    void SysTrayMouseUp(int button);
    void SysTrayDoubleClick(int button);
    void BalloonClicked();

private:
    QSystemTrayIcon* Tray = nullptr;
    QString Tip;
    qint64 CurrentIconKey = 0;
    QStringList MenuCaptions;
    bool FirstItemUsed = false;
};
