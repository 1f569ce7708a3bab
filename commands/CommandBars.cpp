/*
 * Builds the main window's menus and toolbars from the ToolbarTables lists and lays them into two
 * rows of widgets. CreateToolbars runs once. It logs any empty icon list, makes the menus first,
 * builds each bar, and fills both rows. It then attaches every bar and the menu to CommandState,
 * which replays the stored enabled and checked states onto them. The top row can later be rebuilt
 * in the other colour. The destructor detaches every target from the state before freeing the
 * widgets the window did not take.
 */
#include "commands/CommandBars.h"

#include "commands/CommandState.h"
#include "core/ActivityLogger.h"
#include "platform/imagelist/KeyedImageList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPalette>

namespace {

// An enum value outside the three cases counts as shown.
bool ShownIn(ButtonShown shown, bool developerMode)
{
    switch (shown) {
    case ButtonShown::Always:
        return true;
    case ButtonShown::Never:
        return false;
    case ButtonShown::DeveloperOnly:
        return developerMode;
    }
    return true;
}

QWidget* NewRow(const QString& name)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    // Auto-fill makes the row paint the Window colour that SetRowLook puts in its palette.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    row->setAutoFillBackground(true);
    return row;
}

// The rows' "picture": a light band; without it they take the desktop's button colour.
void SetRowLook(QWidget& row, bool imageBackground)
{
    QPalette palette = row.palette();
    palette.setColor(QPalette::Window, imageBackground ? CommandBars::ImageBackColour
                                                       : QApplication::palette().color(QPalette::Button));
    row.setPalette(palette);
}

} // namespace

CommandBars::CommandBars(IconLists icons, ActivityLogger& log, CommandState& state, QObject* parent)
    : QObject(parent), Icons(icons), Log(log), State(state)
{
}

CommandBars::~CommandBars()
{
    // Detached first so the state keeps no pointer to a bar or menu about to be destroyed. A
    // QPointer whose widget its parent already deleted comes back null and is skipped.
    for (CommandTarget* target : std::initializer_list<CommandTarget*>{Menus.get(), Main32.data(), AdBar.data(),
                                                                         TopLinks.data(), Bar20.data(), Bar16.data()})
        if (target)
            State.Detach(*target);
    // The rows own the bars in them.
    for (QWidget* widget : std::initializer_list<QWidget*>{TopRowWidget.data(), LeftRowWidget.data(), Main32.data(),
                                                           AdBar.data()})
        if (widget && !widget->parent())
            delete widget;
}

KeyedToolbar* CommandBars::NewBar(const QString& name, const KeyedImageList& icons,
                                  const std::vector<ButtonEntry>& table, const Options& options)
{
    // Two passes: all buttons first, then their states, so a state is set only on a key the bar
    // really has. Inventory-only rows are left out when no inventory database was found.
    auto* bar = new KeyedToolbar(name, icons, Log);
    for (const ButtonEntry& entry : table) {
        if (entry.InventoryOnly && !options.InventoryPresent)
            continue;
        bar->AddButton(entry);
    }
    // The states after the build, in the table's order.
    for (const ButtonEntry& entry : table) {
        // Separators (empty keys) and rows skipped above get no state. Only non-default values are
        // applied, so otherwise a button keeps what AddButton gave it.
        if (entry.Key.isEmpty() || !bar->HasKey(entry.Key))
            continue;
        if (!entry.Enabled)
            bar->SetEnabled(entry.Key, false);
        if (!ShownIn(entry.Shown, options.DeveloperMode))
            bar->SetVisible(entry.Key, false);
        if (entry.Checked)
            bar->SetChecked(entry.Key, true);
    }
    return bar;
}

void CommandBars::CreateMenus(bool inventoryPresent)
{
    Menus = std::make_unique<KeyedMenu>(Icons.IL16, Log);
    const std::vector<MenuItemSpec>& table = ToolbarTables::MenuItems();
    // Rows of the table to the indexes the menu gave them, for the items that name a parent.
    std::vector<int> indexOfRow(table.size() + 1, 0);
    for (std::size_t row = 0; row < table.size(); ++row) {
        const MenuItemSpec& item = table[row];
        if (item.InventoryOnly && !inventoryPresent)
            continue;
        const int parent = item.Parent == 0 ? 0 : indexOfRow[static_cast<std::size_t>(item.Parent)];
        indexOfRow[row + 1] = Menus->AddItem(parent, item.Key, item.Caption, item.Icon);
    }
}

void CommandBars::CreateToolbars(const Options& options)
{
    // A second call does nothing, so bars are never built or attached twice.
    if (Built)
        return;
    Built = true;
    // A list whose file was missing holds nothing: the bars come without pictures, said once.
    for (const auto& [list, name] : {std::pair{&Icons.IL16, "16"}, {&Icons.IL20, "20"}, {&Icons.IL32, "32"}})
        if (list->Count() == 0)
            Log.AddListGridInfo(QStringLiteral("The %1-pixel icon list is empty: toolbars and menus show no pictures "
                                               "from it.")
                                    .arg(QLatin1String(name)),
                                false, false);
    // Menus come first because the main toolbar's drop-down below looks up the Help menu in them.
    CreateMenus(options.InventoryPresent);
    Main32 = NewBar(ToolbarTables::MainToolbar, Icons.IL32, ToolbarTables::MainToolbar32(), options);
    // The drop-down arrows open the Help menu.
    Main32->SetDropDownMenu(Menus->MenuOf(Menus->IndexOf(QStringLiteral("mnuHelpTOP"))));
    AdBar = NewBar(ToolbarTables::AdBar, Icons.IL16, ToolbarTables::AdBarButtons(), options);
    TopLinks = NewBar(ToolbarTables::TopLinkBar, Icons.IL16, ToolbarTables::TopMenu16(), options);
    Bar20 = NewBar(ToolbarTables::Bar20, Icons.IL20, ToolbarTables::Browsers20(), options);
    Bar20->ReapplyCaptions();
    Bar16 = NewBar(ToolbarTables::Bar16, Icons.IL16, ToolbarTables::Browsers2_16(options.GlobalThreadLimit), options);
    Bar16->ReapplyCaptions();

    TopRowWidget = NewRow(QStringLiteral("TopTBsAndMenusReBar"));
    LeftRowWidget = NewRow(QStringLiteral("LeftPaneReBar"));
    // The rows must exist before they are filled; both Create calls return early without them.
    CreateTopTBsReBar(true);
    CreateLeftPaneReBar(true);

    // The 16-pixel bar answers first for the keys both command bars carry.
    for (CommandTarget* target : std::initializer_list<CommandTarget*>{Bar16.data(), Bar20.data(), TopLinks.data(), Main32.data(),
                                                                         Menus.get()})
        State.Attach(*target);
}

void CommandBars::CreateTopTBsReBar(bool imageBackground)
{
    // There is nothing to rebuild before CreateToolbars has made the row.
    if (!TopRowWidget)
        return;
    TopImage = imageBackground;
    QLayout* layout = TopRowWidget->layout();
    // Deleting a layout item leaves its widget alive, so the link bar survives the rebuild; the
    // old menu bar is deleted explicitly below.
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    // The menu bar is made anew from the menus, so its titles are disabled again every time.
    delete MenuBarWidget;
    MenuBarWidget = Menus->CreateMenuBar(TopRowWidget);
    MenuBarWidget->setObjectName(QStringLiteral("tbrMenu"));
    // Reparenting hides a widget in Qt, hence the show() once it is placed.
    TopLinks->setParent(TopRowWidget);
    layout->addWidget(MenuBarWidget);
    layout->addWidget(TopLinks);
    // The cast holds because NewRow gave each row a QHBoxLayout; the stretch keeps the bars packed
    // at the left.
    static_cast<QHBoxLayout*>(layout)->addStretch(1);
    TopLinks->show();
    SetRowLook(*TopRowWidget, imageBackground);
    // The window's colour goes through the callback, which does nothing unless the window replaced
    // it.
    SetWindowBackColour(imageBackground ? ImageBackColour : QApplication::palette().color(QPalette::Button));
}

void CommandBars::CreateLeftPaneReBar(bool imageBackground)
{
    if (!LeftRowWidget)
        return;
    QLayout* layout = LeftRowWidget->layout();
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    // Bar16 is added before Bar20, so the 16-pixel bar sits at the left with the 20-pixel bar
    // beside it.
    Bar16->setParent(LeftRowWidget);
    Bar20->setParent(LeftRowWidget);
    layout->addWidget(Bar16);
    layout->addWidget(Bar20);
    static_cast<QHBoxLayout*>(layout)->addStretch(1);
    Bar16->show();
    Bar20->show();
    SetRowLook(*LeftRowWidget, imageBackground);
}
