/*
 * Keeps every menu item in one vector whose 1-based positions are the indices callers use. Each
 * item remembers its parent index, its action in the parent's menu and the menu it opens. AddItem
 * builds the Qt menus as items arrive, creating a parent's menu when its first child comes, and
 * each action's trigger is passed on as Click with the item's index. CreateMenuBar later puts the
 * top-level titles onto a bar, and CommandState reaches the items by key through the CommandTarget
 * overrides.
 */
#include "commands/KeyedMenu.h"

#include "core/ActivityLogger.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

KeyedMenu::KeyedMenu(const KeyedImageList& icons, ActivityLogger& log, QObject* parent)
    : QObject(parent), Icons(icons), Log(log)
{
}

KeyedMenu::~KeyedMenu()
{
    // The menus are made without a Qt parent and listed here, so this destructor deletes them, and
    // the actions they hold go with them.
    for (QMenu* menu : OwnedMenus)
        delete menu;
}

const KeyedMenu::Item* KeyedMenu::At(int index) const
{
    // Index 0 and any index above Count() give nullptr, so every accessor below answers empty,
    // false or nullptr for an unknown index.
    if (index < 1 || index > Count())
        return nullptr;
    return &Items[static_cast<std::size_t>(index - 1)];
}

int KeyedMenu::AddItem(int parentIndex, const QString& key, const QString& caption, const QString& iconKey)
{
    Item item{key, caption, parentIndex};
    // The index is fixed before push_back, so the Click lambda captures the position this item
    // will have.
    const int index = Count() + 1;
    QIcon icon;
    if (!iconKey.isEmpty()) {
        const int position = Icons.Position(iconKey);
        // Position is 1-based, with 0 for a missing key; a missing icon is logged only when the
        // list holds pictures at all.
        if (position > 0)
            icon = QIcon(QPixmap::fromImage(Icons.PictureAt(position)));
        else if (Icons.Count() > 0)
            Log.AddListGridInfo(QStringLiteral("Menu: no icon \"%1\" for the item \"%2\"").arg(iconKey, key), false,
                                false);
    }
    if (parentIndex == 0) {
        item.Opens = new QMenu(caption);
        item.Opens->setIcon(icon);
        OwnedMenus.push_back(item.Opens);
    } else if (parentIndex <= Count()) {
        Item& parent = Items[static_cast<std::size_t>(parentIndex - 1)];
        // The parent becomes a submenu when its first child arrives: its menu is made now and
        // attached to its own action, if it has one.
        if (!parent.Opens) {
            parent.Opens = new QMenu(parent.Caption);
            OwnedMenus.push_back(parent.Opens);
            if (parent.Action)
                parent.Action->setMenu(parent.Opens);
        }
        if (caption == u"-") {
            item.Action = parent.Opens->addSeparator();
        } else {
            item.Action = parent.Opens->addAction(icon, caption);
            connect(item.Action, &QAction::triggered, this, [this, index] { emit Click(index); });
        }
        item.Action->setObjectName(key);
    }
    Items.push_back(item);
    return index;
}

int KeyedMenu::IndexOf(const QString& key) const
{
    if (key.isEmpty())
        return 0;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Key == key)
            return static_cast<int>(i) + 1;
    return 0;
}

QString KeyedMenu::KeyOf(int index) const
{
    const Item* item = At(index);
    return item ? item->Key : QString();
}

QString KeyedMenu::CaptionOf(int index) const
{
    const Item* item = At(index);
    return item ? item->Caption : QString();
}

void KeyedMenu::SetItemEnabled(int index, bool enabled)
{
    const Item* item = At(index);
    if (!item)
        return;
    if (item->Action)
        item->Action->setEnabled(enabled);
    else if (item->Opens)
        item->Opens->setEnabled(enabled);
}

bool KeyedMenu::IsItemEnabled(int index) const
{
    const Item* item = At(index);
    if (!item)
        return false;
    // A title has no action, so its own menu's state answers; an item with neither answers false.
    return item->Action ? item->Action->isEnabled() : item->Opens && item->Opens->isEnabled();
}

QMenu* KeyedMenu::MenuHolding(int index) const
{
    const Item* item = At(index);
    if (!item || item->Parent == 0)
        return nullptr;
    return MenuOf(item->Parent);
}

QMenu* KeyedMenu::MenuOf(int index) const
{
    const Item* item = At(index);
    return item ? item->Opens : nullptr;
}

std::vector<int> KeyedMenu::Children(int parentIndex) const
{
    std::vector<int> children;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Parent == parentIndex)
            children.push_back(static_cast<int>(i) + 1);
    return children;
}

QMenuBar* KeyedMenu::CreateMenuBar(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    const std::vector<int> titles = Children(0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const Item& item = Items[static_cast<std::size_t>(titles[i] - 1)];
        // A title with nothing under it is only a caption.
        QAction* action = item.Opens && !item.Opens->isEmpty() ? bar->addMenu(item.Opens)
                                                               : bar->addAction(item.Caption);
        action->setObjectName(item.Key);
        // Example: with four titles, positions 1 and 2 are disabled while 0 and 3 stay enabled;
        // with one or two titles, none is disabled.
        if (titles.size() >= 3 && i >= 1 && i + 2 <= titles.size())
            action->setEnabled(false);
    }
    return bar;
}
