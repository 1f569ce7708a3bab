#pragma once
// The asset list pane of the main window and its life: the list (`DBList`) is read from the asset
// database at start-up, emptied before the database repair and read again after it, and read again
// when a scan run ends, so the assets the run stored show. While a scan runs, the row of each asset
// being probed shows the probe's progress.
//
// The database is read on a thread of its own and the rows are added a few hundred per turn of
// the event loop, so a database of thousands of assets never holds the window up. A second read
// asked for while one runs replaces it.

#include "browser/AssetList.h"
#include "platform/grid/Grid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

class ActivityLogger;
class CommandBinding;
class Form1;
class GridView;
class KeyedImageList;
class ScanEngine;
class WindowBindings;

class AssetListBinding final : public QObject {
    Q_OBJECT
public:
    // Rows added per turn of the event loop while the list fills.
    static constexpr int RowsPerStep = 250;

    struct Links {
        Form1& Window;
        const KeyedImageList& IL16;
        // The asset database's path, known once start-up has found it.
        std::function<QString()> DatabasePath;
        ScanEngine& Engine;
        WindowBindings& Results;
        CommandBinding* Commands; // null: no repair command to follow
        ActivityLogger& Log;
    };

    // Builds the pane in the window (the window owns the binding) and starts the first read.
    static AssetListBinding* Attach(const Links& links);

    explicit AssetListBinding(const Links& links, QObject* parent = nullptr);
    ~AssetListBinding() override;

    Grid& DBList() { return List; }
    GridView* View() const { return ListView; }

    // Empties the list and reads it again, grouped by the field of that column key ("" for the
    // workgroup or domain). False, with the list as it was, for a field the list cannot be grouped
    // by.
    bool LoadAssetList(const QString& grouping = QString());
    // Empties the list and stops a read in progress (waiting for its connection to close).
    void ClearAssetList();
    // Whether a read or a fill is in progress.
    bool Loading() const { return Reader.joinable() || ListRows.Filling(); }

    // The asset row of a probe's key shows its percent.
    void ShowAssetProgress(const QString& key, int percent);
    void ShowAssetProbeEnded(const QString& key, const QString& status);
    // The list's pane in the right slot, opening the slot when it is closed; hidden, the slot goes
    // back to the detail pane (and closes again when the list opened it).
    void ShowPane(bool shown);

signals:
    // The list is complete with this many assets.
    void AssetListLoaded(int assets);

private:
    void StopReader();
    void ReadDone(quint64 generation, bool ok, const QString& error, std::vector<AssetList::Group> groups);
    void FillStep();

    Links Link;
    Grid List;
    AssetList::Rows ListRows{List};
    GridView* ListView = nullptr;
    std::thread Reader;
    std::atomic<bool> CancelRead = false;
    // Each read has a number; the result of one that was replaced is dropped.
    quint64 Generation = 0;
    QTimer FillTimer;
    bool OpenedSlot = false;
};
