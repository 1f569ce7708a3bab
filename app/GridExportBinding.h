#pragma once
// The program's side of the grid export: what the CSV is read from (the network browser, the scan
// groups, the activity log and the engine's figures, as they are now), and the commands' export
// service over it. A save reports what really happened to the file; an upload shows its one
// outcome message when the uploader finishes. The inventory export window opens over the main
// window with start-up's findings about the inventory database, and keeps the file the user
// picks for the rest of the run.

#include "browser/NetBrowser.h"
#include "commands/CommandServices.h"
#include "core/ProgramState.h"
#include "platform/grid/GridTypes.h"
#include "export/GridExport.h"
#include "export/GridUploader.h"

#include <QObject>
#include <functional>

class Grid;
class QWidget;
class ScanEngine;

class GridExportBinding final : public QObject, public GridExportSource, public ExportService {
    Q_OBJECT
public:
    struct Links {
        const NetBrowser& Browser;
        // The scan groups' stored values at the moment of the export.
        std::function<QList<QStringList>()> ScanGroupRows;
        const Grid& ListGrid;
        QString ComputerName;
        // The engine's figures at the moment of the export.
        std::function<GridCsvFacts()> EngineFacts;
        // For the inventory export window: start-up's findings, the window it opens over, and the
        // 16-pixel icons of its status rows.
        ProgramState* Program = nullptr;
        QWidget* Owner = nullptr;
        GridImageList Icons16 = {};
    };

    explicit GridExportBinding(Links links, QObject* parent = nullptr);
    // The export of the program's own browser, scan groups and log, with the engine's figures.
    GridExportBinding(const NetBrowser& browser, const ScanEngine& engine, const Grid& listGrid,
                      const QString& computerName, ProgramState* program = nullptr, QWidget* owner = nullptr,
                      GridImageList icons16 = {});

    // Where uploads go and how long they wait; tests point it at a loopback server.
    void SetUploadSettings(const GridUploadSettings& settings) { Upload = settings; }
    const GridUploader& Uploader() const { return Sender; }

    // GridExportSource
    const NetBrowser& Browser() const override { return Link.Browser; }
    QList<QStringList> ScanGroupRows() const override
    {
        return Link.ScanGroupRows ? Link.ScanGroupRows() : QList<QStringList>();
    }
    GridCsvFacts CsvFacts() const override;
    QStringList ActivityLogLines() const override;

    // ExportService
    Outcome SaveBrowserGridCsv(const QString& path) override;
    void UploadBrowserGrid(const QString& note) override;
    void ShowInventoryExport() override;

private:
    Links Link;
    GridUploadSettings Upload = GridUploadSettings::FromStore();
    GridUploader Sender;
    GridExport Exporter{*this, Sender};
};
