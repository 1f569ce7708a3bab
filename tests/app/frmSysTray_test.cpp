/*
 * Exercises the tray form with no notification area present: tooltip length and empty tips, the
 * mouse signals each activation reason sends, and menu numbering from zero.
 */
#include "app/frmSysTray.h"

#include <gtest/gtest.h>

TEST(frmSysTray, TipIsCutAndAnEmptyTipKeepsTheLastOne)
{
    frmSysTray tray; // the offscreen platform has no notification area: no icon, no failure
    tray.SetToolTip(QString(200, u'x'));
    EXPECT_EQ(tray.ToolTip().size(), 127);
    tray.SetToolTip(u"Quarvelin"_qs);
    // The empty tip is dropped, so the tip set just before it stays.
    tray.SetToolTip(QString());
    EXPECT_EQ(tray.ToolTip(), u"Quarvelin");
}

TEST(frmSysTray, ClicksBecomeButtonEvents)
{
    frmSysTray tray;
    QStringList events;
    QObject::connect(&tray, &frmSysTray::SysTrayMouseDown, [&](int b) { events << u"down%1"_qs.arg(b); });
    QObject::connect(&tray, &frmSysTray::SysTrayMouseUp, [&](int b) { events << u"up%1"_qs.arg(b); });
    QObject::connect(&tray, &frmSysTray::SysTrayDoubleClick, [&](int b) { events << u"double%1"_qs.arg(b); });
    // Trigger sends only a button-1 down, Context a button-2 down then up, DoubleClick a button-1
    // double, and MiddleClick nothing.
    tray.HandleActivation(QSystemTrayIcon::Trigger);
    tray.HandleActivation(QSystemTrayIcon::Context);
    tray.HandleActivation(QSystemTrayIcon::DoubleClick);
    tray.HandleActivation(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(events, (QStringList{u"down1"_qs, u"down2"_qs, u"up2"_qs, u"double1"_qs}));
}

TEST(frmSysTray, MenuItemsStartWithItemZero)
{
    frmSysTray tray;
    EXPECT_EQ(tray.AddMenuItem(u"-"_qs), 0);
    EXPECT_EQ(tray.AddMenuItem(u"Open"_qs), 1);
    EXPECT_EQ(tray.MenuItemCaptions(), (QStringList{u"-"_qs, u"Open"_qs}));
}
