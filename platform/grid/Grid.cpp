/*
 * Builds the grid with its cell arena and root row, and implements the members that mostly tell
 * the observers about changes: nested update suspension, visibility, bringing to front, the look,
 * image lists and observer registration. Every notification goes through Notify, which calls the
 * registered observers in the order they were added.
 */
#include "platform/grid/Grid.h"

#include "platform/grid/GridCellArena.h"
#include "platform/grid/GridObserver.h"
#include "platform/grid/GridRowData.h"

#include <algorithm>

Grid::Grid(QObject* parent)
    : QObject(parent), CellPool(std::make_unique<GridCellArena>()), Root(std::make_unique<GridRowData>(CellPool.get()))
{
    LookSettings.Font = QFont();
    LookSettings.HeaderFont = LookSettings.Font;
}

Grid::~Grid()
{
    // Views may outlive their grid (a window's members go before its child widgets): tell them.
    const std::vector<GridObserver*> observers = Observers;
    Observers.clear();
    for (GridObserver* o : observers)
        o->GridDestroyed();
}

void Grid::BeginUpdate()
{
    ++UpdateCount;
    // The new count is captured by value, so every observer hears the same number.
    const int count = UpdateCount;
    Notify([count](GridObserver* o) { o->UpdateCountChanged(count); });
}

void Grid::EndUpdate()
{
    // Callers end batches they did not begin; below zero there is nothing to resume.
    if (UpdateCount == 0)
        return;
    --UpdateCount;
    const int count = UpdateCount;
    Notify([count](GridObserver* o) { o->UpdateCountChanged(count); });
}

void Grid::SetVisible(bool visible)
{
    if (IsVisible == visible)
        return;
    IsVisible = visible;
    Notify([visible](GridObserver* o) { o->VisibleChanged(visible); });
}

void Grid::BringToFront()
{
    Notify([](GridObserver* o) { o->BringToFront(); });
}

void Grid::SetLook(const GridLook& look)
{
    LookSettings = look;
    // Widths measured with the old font would be wrong under the new look, so every variant's
    // cache is dropped.
    for (QHash<QString, int>& widths : TextWidths)
        widths.clear();
    Notify([](GridObserver* o) { o->LookChanged(); });
}

bool Grid::SetImageList(int number, GridImageList list)
{
    if (number < 1 || number > MaxImageLists)
        return false;
    // List number 1 is stored in slot 0.
    ImageLists[static_cast<size_t>(number - 1)] = std::move(list);
    Notify([](GridObserver* o) { o->RowChanged(nullptr); });
    return true;
}

const GridImageList* Grid::ImageList(int number) const
{
    if (number < 1 || number > MaxImageLists)
        return nullptr;
    const GridImageList& list = ImageLists[static_cast<size_t>(number - 1)];
    // A slot with no Picture function counts as empty and gives nullptr.
    return list.Picture ? &list : nullptr;
}

void Grid::AddObserver(GridObserver* observer)
{
    // Null and already registered observers are ignored, so each observer hears each event once.
    if (observer && std::find(Observers.begin(), Observers.end(), observer) == Observers.end())
        Observers.push_back(observer);
}

void Grid::RemoveObserver(GridObserver* observer)
{
    // Removing an observer that is not registered changes nothing.
    Observers.erase(std::remove(Observers.begin(), Observers.end(), observer), Observers.end());
}

void Grid::NotifyRowChanged(const GridRowData* row)
{
    Notify([row](GridObserver* o) { o->RowChanged(row); });
}
