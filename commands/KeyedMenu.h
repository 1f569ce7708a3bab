#pragma once
// The program's popup menus as one keyed object: every item gets an index when it is added, and
// commands find items by key or index. Items open under a top-level title or under another item;
// the caption "-" makes a separator, and a tab puts the rest of the caption in the shortcut column.

#include "commands/CommandTarget.h"

#include <QObject>
#include <QString>
#include <vector>

class ActivityLogger;
class KeyedImageList;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class KeyedMenu final : public QObject, public CommandTarget {
    Q_OBJECT
public:
    KeyedMenu(const KeyedImageList& icons, ActivityLogger& log, QObject* parent = nullptr);
    ~KeyedMenu() override;

    // Adds an item under `parentIndex` (0: a top-level title) and returns its index (from 1).
    // `iconKey` names a picture of the list; a key it lacks gives no picture and a log line.
    int AddItem(int parentIndex, const QString& key, const QString& caption, const QString& iconKey);
    int Count() const { return static_cast<int>(Items.size()); }
    int IndexOf(const QString& key) const;
    QString KeyOf(int index) const;
    QString CaptionOf(int index) const;
    void SetItemEnabled(int index, bool enabled);
    bool IsItemEnabled(int index) const;
    // The menu that holds an item (the one it appears in); nullptr for a top-level title.
    QMenu* MenuHolding(int index) const;
    // The menu an item opens (a title's menu, or a submenu), nullptr when it opens none.
    QMenu* MenuOf(int index) const;
    // The items directly under a parent, in order (0: the top-level titles).
    std::vector<int> Children(int parentIndex) const;

    // A menu bar with one title per top-level item, in order; every title between the first and
    // the last is disabled, so only the first opens its menu and the last is inert.
    QMenuBar* CreateMenuBar(QWidget* parent);

    // CommandTarget: items are enabled by key; none is a check item.
    bool HasKey(const QString& key) const override { return IndexOf(key) > 0; }
    void SetEnabled(const QString& key, bool enabled) override { SetItemEnabled(IndexOf(key), enabled); }
    std::optional<bool> Checked(const QString&) const override { return std::nullopt; }
    void SetChecked(const QString&, bool) override {}

signals:
    void Click(int index);

private:
    struct Item {
        QString Key;
        QString Caption;
        int Parent = 0;
        QAction* Action = nullptr; // in the menu of its parent; none for a title
        QMenu* Opens = nullptr;    // the menu it opens
    };
    const Item* At(int index) const;

    const KeyedImageList& Icons;
    ActivityLogger& Log;
    std::vector<Item> Items;
    std::vector<QMenu*> OwnedMenus;
};
