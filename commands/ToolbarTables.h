#pragma once
// The catalogue of every toolbar button and menu item: key, caption, tooltip, icon key, style and
// the state right after the bars are built. CreateToolbars and CreateMenus walk these tables, and
// the tests read the same ones.

#include <QString>
#include <vector>

enum class ButtonStyle {
    Button,     // push button
    Check,      // keeps a pressed state the click handler reads
    CheckGroup, // a check button of a group
    DropDown,   // push button with a separate drop-down arrow
    Separator,  // no key, no caption; still takes a position
};

// When a button is shown: always, or only in developer mode.
enum class ButtonShown { Always, Never, DeveloperOnly };

struct ButtonEntry {
    QString Key;
    QString Caption;
    QString Tooltip;
    QString Icon;
    ButtonStyle Style = ButtonStyle::Button;
    ButtonShown Shown = ButtonShown::Always;
    bool Enabled = true;
    bool Checked = false;
    // Built only when the start-up found an inventory database.
    bool InventoryOnly = false;
};

struct MenuItemSpec {
    QString Key;    // empty for three items
    QString Caption; // "-" is a separator; a tab puts the rest in the shortcut column
    QString Icon;   // key in the 16-pixel list, empty for none
    int Parent = 0; // 1-based row of this table the item opens under; 0 for a top-level title
    bool InventoryOnly = false;
};

namespace ToolbarTables {

inline const QString MainToolbar = QStringLiteral("cMainToolbar32");
inline const QString TopLinkBar = QStringLiteral("TopMenu16TB");
inline const QString Bar20 = QStringLiteral("Browsers20TB");
inline const QString Bar16 = QStringLiteral("Browsers2_16TB");
inline const QString AdBar = QStringLiteral("AdBarTBar");

// The main toolbar (32-pixel icons).
const std::vector<ButtonEntry>& MainToolbar32();
// The top link bar (16-pixel icons).
const std::vector<ButtonEntry>& TopMenu16();
// The 20-pixel bar of the network browser pane.
const std::vector<ButtonEntry>& Browsers20();
// The 16-pixel command bar; the thread-limit button's tooltip names the current global limit.
std::vector<ButtonEntry> Browsers2_16(int globalThreadLimit);
QString GlobalThreadTooltip(int globalThreadLimit);
// The placeholder bar: one button with nothing on it.
const std::vector<ButtonEntry>& AdBarButtons();

// The popup menu's items in the order they are added: File, Help and a closing blank title.
const std::vector<MenuItemSpec>& MenuItems();

} // namespace ToolbarTables
