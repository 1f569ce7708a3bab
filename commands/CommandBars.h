#pragma once
// Every toolbar and menu of the main window, built once at start-up from the tables of
// ToolbarTables: the main toolbar, the placeholder bar, the top link bar, the two command bars of
// the network browser pane, the popup menus and the menu bar. The top row ("rebar") holds the menu
// bar with the top link bar beside it; the left pane's row holds the 16-pixel command bar with the
// 20-pixel bar beside it. The colour switch builds the top row again in the other look.

#include "commands/KeyedMenu.h"
#include "commands/KeyedToolbar.h"

#include <QColor>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class ActivityLogger;
class CommandState;
class KeyedImageList;
class QWidget;

class CommandBars final : public QObject {
    Q_OBJECT
public:
    struct IconLists {
        const KeyedImageList& IL16;
        const KeyedImageList& IL20;
        const KeyedImageList& IL32;
    };
    struct Options {
        bool DeveloperMode = false;
        bool InventoryPresent = false; // the start-up found an inventory database
        int GlobalThreadLimit = 256;
    };
    // The window's background under the top row: light grey with the row's picture, the
    // desktop's button colour without.
    static inline const QColor ImageBackColour{241, 241, 241};

    CommandBars(IconLists icons, ActivityLogger& log, CommandState& state, QObject* parent = nullptr);
    ~CommandBars() override;

    // Builds the menus, every toolbar and both rows, and attaches the bars to the command state
    // (which then applies what was set before). Called once.
    void CreateToolbars(const Options& options);
    // Builds the popup menus (File, Help, the closing blank title).
    void CreateMenus(bool inventoryPresent);
    // Builds the top row anew, with or without its background picture; the window takes the
    // matching background colour through SetWindowBackColour.
    void CreateTopTBsReBar(bool imageBackground);
    void CreateLeftPaneReBar(bool imageBackground);
    bool TopRowHasImage() const { return TopImage; }
    std::function<void(const QColor&)> SetWindowBackColour = [](const QColor&) {};

    KeyedToolbar& MainToolbar32() const { return *Main32; }
    KeyedToolbar& TopMenu16TB() const { return *TopLinks; }
    KeyedToolbar& Browsers20TB() const { return *Bar20; }
    KeyedToolbar& Browsers2_16TB() const { return *Bar16; }
    KeyedToolbar& AdBarTBar() const { return *AdBar; }
    KeyedMenu& Menu() const { return *Menus; }
    QMenuBar* MenuBar() const { return MenuBarWidget; }
    // The rows to place in the window: the top one, and the left pane's strip.
    QWidget& TopRow() const { return *TopRowWidget; }
    QWidget& LeftPaneRow() const { return *LeftRowWidget; }

private:
    KeyedToolbar* NewBar(const QString& name, const KeyedImageList& icons, const std::vector<ButtonEntry>& table,
                         const Options& options);

    IconLists Icons;
    ActivityLogger& Log;
    CommandState& State;
    std::unique_ptr<KeyedMenu> Menus;
    // The window takes the rows and the main toolbar when it places them; what it has not taken
    // goes with this object.
    QPointer<QWidget> TopRowWidget;
    QPointer<QWidget> LeftRowWidget;
    QPointer<KeyedToolbar> Main32;
    QPointer<KeyedToolbar> AdBar;
    QPointer<KeyedToolbar> TopLinks;
    QPointer<KeyedToolbar> Bar20;
    QPointer<KeyedToolbar> Bar16;
    QPointer<QMenuBar> MenuBarWidget;
    bool TopImage = true;
    bool Built = false;
};
