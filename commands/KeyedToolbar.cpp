/*
 * Wraps a QToolBar so that its buttons are found by key. Each added ButtonEntry is stored with its
 * QAction and icon position, in a vector whose 0-based positions are the ones clicks report.
 * Setters find the button by key, the first match winning, and update both the stored entry and
 * the action, so the getters answer from the entry. Clicks, a user's or RaiseClick's, go out as
 * ButtonClick with the position, and drop-down arrows as DropDownPress once SetDropDownMenu has
 * given them a menu.
 */
#include "commands/KeyedToolbar.h"

#include "core/ActivityLogger.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

KeyedToolbar::KeyedToolbar(const QString& name, const KeyedImageList& icons, ActivityLogger& log, QWidget* parent)
    : QToolBar(parent), Icons(icons), Log(log)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    // Icons are sized to the image list's pictures, with each caption shown beside its icon.
    setIconSize(icons.PictureSize());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

int KeyedToolbar::AddButton(const ButtonEntry& entry)
{
    // The position is read before push_back, so separators take positions too and the first button
    // is 0.
    const int index = Count();
    Button button{entry};
    if (entry.Style == ButtonStyle::Separator) {
        button.Action = addSeparator();
    } else {
        button.Action = addAction(entry.Caption);
        button.Action->setObjectName(entry.Key);
        button.Action->setToolTip(entry.Tooltip);
        const bool check = entry.Style == ButtonStyle::Check || entry.Style == ButtonStyle::CheckGroup;
        button.Action->setCheckable(check);
        // A user's click has already flipped a check button when the click is reported.
        connect(button.Action, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
        // The arrow mode is set here and again in SetDropDownMenu, which also gives the button its
        // menu.
        if (entry.Style == ButtonStyle::DropDown)
            if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(button.Action)))
                tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
    Buttons.push_back(button);
    // The icon is set after push_back because SetIcon finds the button by key; a button with an
    // empty key gets no icon, since Index rejects that key.
    if (!entry.Icon.isEmpty())
        SetIcon(entry.Key, entry.Icon);
    return index;
}

QString KeyedToolbar::Key(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return Buttons[static_cast<std::size_t>(index)].Entry.Key;
}

int KeyedToolbar::Index(const QString& key) const
{
    // An empty key never matches, not even a button stored with an empty key.
    if (key.isEmpty())
        return -1;
    for (std::size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i].Entry.Key == key)
            return static_cast<int>(i);
    return -1;
}

const KeyedToolbar::Button* KeyedToolbar::Find(const QString& key) const
{
    const int index = Index(key);
    return index < 0 ? nullptr : &Buttons[static_cast<std::size_t>(index)];
}

KeyedToolbar::Button* KeyedToolbar::Find(const QString& key)
{
    const int index = Index(key);
    return index < 0 ? nullptr : &Buttons[static_cast<std::size_t>(index)];
}

QAction* KeyedToolbar::Action(const QString& key) const
{
    const Button* b = Find(key);
    return b ? b->Action : nullptr;
}

void KeyedToolbar::SetVisible(const QString& key, bool visible)
{
    if (Button* b = Find(key))
        b->Action->setVisible(visible);
}

bool KeyedToolbar::IsVisible(const QString& key) const
{
    const Button* b = Find(key);
    return b && b->Action->isVisible();
}

void KeyedToolbar::SetEnabled(const QString& key, bool enabled)
{
    if (Button* b = Find(key)) {
        b->Entry.Enabled = enabled;
        b->Action->setEnabled(enabled);
    }
}

// Qt reports a hidden action as disabled; the button's own state is kept apart from that.
bool KeyedToolbar::IsEnabled(const QString& key) const
{
    const Button* b = Find(key);
    return b && b->Entry.Enabled;
}

std::optional<bool> KeyedToolbar::Checked(const QString& key) const
{
    const Button* b = Find(key);
    // nullopt tells a missing key or a plain button apart from an unchecked check button;
    // IsChecked turns both into false.
    if (!b || !b->Action->isCheckable())
        return std::nullopt;
    return b->Action->isChecked();
}

bool KeyedToolbar::IsChecked(const QString& key) const
{
    return Checked(key).value_or(false);
}

void KeyedToolbar::SetChecked(const QString& key, bool checked)
{
    // Unlike RaiseClick, setChecked does not trigger the action, so no ButtonClick is emitted
    // here.
    if (Button* b = Find(key); b && b->Action->isCheckable())
        b->Action->setChecked(checked);
}

void KeyedToolbar::SetCaption(const QString& key, const QString& caption)
{
    if (Button* b = Find(key)) {
        b->Entry.Caption = caption;
        b->Action->setText(caption);
        // An empty tooltip would show the caption instead.
        b->Action->setToolTip(b->Entry.Tooltip);
    }
}

QString KeyedToolbar::Caption(const QString& key) const
{
    const Button* b = Find(key);
    return b ? b->Entry.Caption : QString();
}

void KeyedToolbar::SetToolTip(const QString& key, const QString& tooltip)
{
    if (Button* b = Find(key)) {
        b->Entry.Tooltip = tooltip;
        b->Action->setToolTip(tooltip);
    }
}

QString KeyedToolbar::ToolTip(const QString& key) const
{
    const Button* b = Find(key);
    return b ? b->Entry.Tooltip : QString();
}

void KeyedToolbar::SetIcon(const QString& key, const QString& iconKey)
{
    Button* b = Find(key);
    if (!b)
        return;
    b->Entry.Icon = iconKey;
    const int position = Icons.Position(iconKey);
    // Example: a picture at Position 3 gives IconNumber 2; a missing key gives Position 0 and
    // IconNumber -1.
    b->IconNumber = position - 1;
    if (position == 0) {
        // The button still works without its picture; the log says which one is missing. An
        // empty list (its file was not there) is reported once by whoever built the bars.
        b->Action->setIcon(QIcon());
        if (Icons.Count() > 0)
            Log.AddListGridInfo(QStringLiteral("%1: no icon \"%2\" for the button \"%3\"")
                                    .arg(objectName(), iconKey, key),
                                false, false);
        return;
    }
    b->Action->setIcon(QIcon(QPixmap::fromImage(Icons.PictureAt(position))));
}

int KeyedToolbar::IconNumber(const QString& key) const
{
    const Button* b = Find(key);
    return b ? b->IconNumber : -1;
}

ButtonStyle KeyedToolbar::Style(const QString& key) const
{
    const Button* b = Find(key);
    // An unknown key answers Separator, the same as a real separator does.
    return b ? b->Entry.Style : ButtonStyle::Separator;
}

void KeyedToolbar::ReapplyCaptions()
{
    // Empty captions are skipped; every other caption goes back through SetCaption, which also
    // sets the tooltip again.
    for (Button& b : Buttons)
        if (!b.Entry.Caption.isEmpty())
            SetCaption(b.Entry.Key, b.Entry.Caption);
}

void KeyedToolbar::RaiseClick(int index)
{
    // Positions out of range, such as the -1 that Press gets for an unknown key, emit nothing;
    // whether the button is enabled or visible is not checked.
    if (index < 0 || index >= Count())
        return;
    emit ButtonClick(index);
}

void KeyedToolbar::SetDropDownMenu(QMenu* menu)
{
    for (Button& b : Buttons) {
        if (b.Entry.Style != ButtonStyle::DropDown)
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(b.Action))) {
            tool->setMenu(menu);
            tool->setPopupMode(QToolButton::MenuButtonPopup);
            const int index = Index(b.Entry.Key);
            // A null menu takes the menu off the buttons and connects nothing.
            if (menu)
                connect(menu, &QMenu::aboutToShow, this, [this, tool, index] {
                    // Several drop-down buttons may share the menu, and each connects here; only
                    // the button whose widget is down at that moment reports DropDownPress with
                    // its own position.
                    if (tool->isDown())
                        emit DropDownPress(index);
                });
        }
    }
}
