#pragma once
// A toolbar whose buttons are found by text key. Each button takes a position in the order added
// (separators too), so a click is reported by position and the handler reads the key there. Check
// buttons keep a pressed state; a drop-down button opens the menu given to it under its arrow.
// Pressing a button in code raises its click exactly as a user's click does, before the call
// returns, and leaves its pressed state as it was.

#include "commands/ButtonBar.h"
#include "commands/ToolbarTables.h"

#include <QToolBar>
#include <vector>

class ActivityLogger;
class KeyedImageList;
class QAction;
class QMenu;

class KeyedToolbar final : public QToolBar, public ButtonBar {
    Q_OBJECT
public:
    // `icons` gives the buttons' pictures; a key it lacks gives a button without one and a line in
    // `log`.
    KeyedToolbar(const QString& name, const KeyedImageList& icons, ActivityLogger& log, QWidget* parent = nullptr);

    // Adds the button of `entry` at the next position and returns that position (0-based).
    int AddButton(const ButtonEntry& entry);
    int Count() const { return static_cast<int>(Buttons.size()); }
    // The key at a position ("" for a separator or no such position), and the first position of a key (-1).
    QString Key(int index) const;
    int Index(const QString& key) const;

    void SetVisible(const QString& key, bool visible);
    bool IsVisible(const QString& key) const;
    bool IsEnabled(const QString& key) const;
    bool IsChecked(const QString& key) const;
    void SetCaption(const QString& key, const QString& caption) override;
    QString Caption(const QString& key) const;
    void SetToolTip(const QString& key, const QString& tooltip) override;
    QString ToolTip(const QString& key) const;
    // The button's picture, by icon key; -1 (no icon) when the list lacks it.
    void SetIcon(const QString& key, const QString& iconKey);
    // The 0-based position of the button's picture in the list, -1 for none.
    int IconNumber(const QString& key) const;
    ButtonStyle Style(const QString& key) const;
    // Sets every caption again to its own text, so the buttons are measured once they all exist.
    void ReapplyCaptions();

    // Raises the click of the button at `index` (also when it is disabled or hidden).
    void RaiseClick(int index);
    void Press(const QString& key) override { RaiseClick(Index(key)); }
    QString KeyAt(int index) const override { return Key(index); }
    // The menu that the drop-down buttons open under their arrow.
    void SetDropDownMenu(QMenu* menu);
    QAction* Action(const QString& key) const;

    // CommandTarget
    bool HasKey(const QString& key) const override { return Index(key) >= 0; }
    void SetEnabled(const QString& key, bool enabled) override;
    std::optional<bool> Checked(const QString& key) const override;
    void SetChecked(const QString& key, bool checked) override;

signals:
    void ButtonClick(int index);
    void DropDownPress(int index);

private:
    struct Button {
        ButtonEntry Entry;
        QAction* Action = nullptr;
        int IconNumber = -1;
    };
    const Button* Find(const QString& key) const;
    Button* Find(const QString& key);

    const KeyedImageList& Icons;
    ActivityLogger& Log;
    std::vector<Button> Buttons;
};
