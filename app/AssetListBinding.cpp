/*
 * Builds the asset list pane and fills it without holding the window up. LoadAssetList starts a
 * thread that reads and arranges the assets, then posts the groups, queued, to the binding's
 * thread. There ReadDone hands them to the row filler, and FillStep adds one batch per turn of the
 * event loop until the filler reports done and AssetListLoaded is emitted. Every read carries a
 * generation number. ClearAssetList raises it and joins the reader, so a result queued by a
 * replaced read is dropped. A run's end and the repair command's signals drive the clearing and
 * rereading.
 */
#include "app/AssetListBinding.h"

#include "app/CommandBinding.h"
#include "app/Form1.h"
#include "app/WindowBindings.h"
#include "app/WindowLook.h"
#include "core/ActivityLogger.h"
#include "engine/ScanEngine.h"
#include "platform/grid/view/GridView.h"
#include "platform/imagelist/KeyedImageList.h"
#include "platform/worker/HandOver.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace {

// The right slot's width when the list opens it; the browser keeps the rest.
constexpr double OpenedSlotShare = 0.45;

} // namespace

AssetListBinding* AssetListBinding::Attach(const Links& links)
{
    // The window is the parent, so the window owns the binding; the first read starts at once.
    auto* binding = new AssetListBinding(links, &links.Window);
    binding->LoadAssetList();
    return binding;
}

AssetListBinding::AssetListBinding(const Links& links, QObject* parent) : QObject(parent), Link(links)
{
    List.setObjectName(QStringLiteral("DBList"));
    List.setParent(this);
    AssetList::InitDBList(List, GridImagesOf(Link.IL16));
    List.SetVisible(true);
    ListView = &Link.Window.AddSidePane(PaneName::AssetList, QStringLiteral(" Assets"), List);
    // A zero interval fires once pending events are handled, so input and painting run between
    // batches of rows.
    FillTimer.setInterval(0);
    connect(&FillTimer, &QTimer::timeout, this, &AssetListBinding::FillStep);
    Link.Results.AttachAssetList(this);
    // A run's records are stored by the time it ends: read them back.
    connect(&Link.Engine, &ScanEngine::RunEnded, this, [this] { LoadAssetList(); });
    if (Link.Commands) {
        // Clearing joins the reader thread, so its read is over before the repair closes the
        // database.
        connect(Link.Commands, &CommandBinding::AssetDatabaseClosing, this, &AssetListBinding::ClearAssetList);
        connect(Link.Commands, &CommandBinding::AssetDatabaseReopened, this, [this] { LoadAssetList(); });
        connect(Link.Commands, &CommandBinding::AssetListToggled, this, &AssetListBinding::ShowPane);
    }
}

AssetListBinding::~AssetListBinding()
{
    // The reader captures this, so it must end before the members it uses go.
    StopReader();
}

void AssetListBinding::StopReader()
{
    // ReadAssets can stop early on the flag; the join still blocks the window's thread until the
    // reader returns. The flag is reset afterwards, so the next read starts uncancelled.
    CancelRead = true;
    if (Reader.joinable())
        Reader.join();
    CancelRead = false;
}

bool AssetListBinding::LoadAssetList(const QString& grouping)
{
    // An unknown grouping returns before ClearAssetList, so the list stays as it was.
    const AssetList::Grouping* by = AssetList::FindGrouping(grouping);
    if (!by)
        return false;
    // This also joins any earlier reader; assigning a new thread to a still joinable std::thread
    // would call std::terminate.
    ClearAssetList();
    const QString path = Link.DatabasePath();
    // With no database path yet, the list stays empty and the call still counts as done.
    if (path.isEmpty())
        return true;
    // Trace: Generation 0, the first load clears to 1 and reads as 2. A second load clears to 3,
    // joining read 2, and reads as 4. A ReadDone(2) still queued then finds 4 and is dropped.
    const quint64 generation = ++Generation;
    const AssetList::Grouping groupBy = *by;
    Reader = std::thread([this, path, generation, groupBy] {
        AssetListSource::ReadResult read = AssetListSource::ReadAssets(path, &CancelRead);
        // A cancelled read posts nothing; whoever cancelled it has already cleared the list.
        if (read.Cancelled)
            return;
        std::vector<AssetList::Group> groups = AssetList::Arrange(std::move(read.Entries), groupBy);
        // Queued to the window's thread; dropped there when the binding is gone by then.
        HandOver::Posting posting;
        QMetaObject::invokeMethod(
            this,
            [this, generation, ok = read.Ok, error = read.Error, groups = std::move(groups)]() mutable {
                HandOver::Arrived();
                ReadDone(generation, ok, error, std::move(groups));
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AssetListBinding::ReadDone(quint64 generation, bool ok, const QString& error, std::vector<AssetList::Group> groups)
{
    // A replaced read was joined when it was replaced; the current one has ended by now.
    if (generation != Generation)
        return;
    // The reader has posted its result and is returning, so the join waits only briefly. It also
    // makes Loading report false and frees Reader for the next read.
    if (Reader.joinable())
        Reader.join();
    if (!ok) {
        // writeLog is true, so the failure also goes to the error log; the list stays empty.
        Link.Log.AddListGridInfo(QStringLiteral("The asset list could not be read: ") + error, true, true);
        return;
    }
    ListRows.StartFill(std::move(groups));
    // The first batch is added at once instead of waiting for the timer.
    FillStep();
}

void AssetListBinding::FillStep()
{
    // False while rows remain: the timer keeps running and calls this again.
    if (!ListRows.FillStep(RowsPerStep)) {
        FillTimer.start();
        return;
    }
    FillTimer.stop();
    emit AssetListLoaded(ListRows.AssetCount());
}

void AssetListBinding::ClearAssetList()
{
    // Raising the generation drops a result the reader has already queued.
    ++Generation;
    StopReader();
    FillTimer.stop();
    ListRows.Clear();
}

void AssetListBinding::ShowAssetProgress(const QString& key, int percent)
{
    ListRows.ShowAssetProgress(key, percent);
}

void AssetListBinding::ShowAssetProbeEnded(const QString& key, const QString& status)
{
    ListRows.ShowProbeEnded(key, status);
}

void AssetListBinding::ShowPane(bool shown)
{
    Form1& w = Link.Window;
    PaneLayout& panes = w.Layout();
    const QString inSlot = panes.SlotPane(PaneLayout::RightSlot);
    if (!shown) {
        // The detail pane goes back only when the list is the one in the slot.
        if (inSlot == PaneName::AssetList)
            panes.SwapPane(PaneName::Detail, inSlot, true);
        // The slot closes only when ShowPane opened it; a width the slot had before stays.
        if (OpenedSlot) {
            panes.RightPaneWidth = 0;
            OpenedSlot = false;
        }
        w.Form_Resize();
        return;
    }
    if (panes.RightPaneWidth == 0) {
        // A 1000-pixel client gives 450 pixels; a 600-pixel client gives 270, so the floor of 300
        // applies.
        panes.RightPaneWidth = std::max(300, static_cast<int>(panes.ClientWidth * OpenedSlotShare));
        OpenedSlot = true;
    }
    panes.SwapPane(PaneName::AssetList, inSlot, true);
    w.Form_Resize();
}
