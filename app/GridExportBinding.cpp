/*
 * Feeds the grid export from the program's live objects and carries out its three commands. The
 * engine's figures, the scan groups and the log are read when an export asks for them, not before.
 * Saves and uploads go through the GridExport member, which reads back through this object as its
 * GridExportSource, and an upload's outcome arrives later through the uploader's Finished signal.
 * The inventory export copies the program state into an InventoryLocation, runs the window, then
 * writes the location back into that state.
 */
#include "app/GridExportBinding.h"

#include "core/BuildInfo.h"
#include "core/Shell.h"
#include "export/SpiceworksExpFrm.h"
#include "engine/ScanEngine.h"
#include "platform/grid/Grid.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QLocale>
#include <QSysInfo>

GridExportBinding::GridExportBinding(Links links, QObject* parent) : QObject(parent), Link(std::move(links))
{
    // The upload's only report: one plain message box with its outcome.
    connect(&Sender, &GridUploader::Finished, this, [](const QString& message, bool) {
        // The flag sent with the message is ignored, so every outcome gets the same plain box.
        Shell::Current().ShowMessage(message, MessageIcon::None, MessageButtons::Ok);
    });
}

GridExportBinding::GridExportBinding(const NetBrowser& browser, const ScanEngine& engine, const Grid& listGrid,
                                     const QString& computerName, ProgramState* program, QWidget* owner,
                                     GridImageList icons16)
    : GridExportBinding(Links{browser, [&engine] { return engine.ScanGroupRows(); }, listGrid, computerName,
                              [&engine] {
                                  GridCsvFacts facts;
                                  facts.RunningTasks = engine.RunningTaskCount();
                                  facts.FreeWorkers = engine.IdleWorkerCount();
                                  facts.QueuedTasks = engine.QueuedTaskCount();
                                  return facts;
                              },
                              program, owner, icons16})
{
}

GridCsvFacts GridExportBinding::CsvFacts() const
{
    // Without an engine callback, the task and worker counts keep GridCsvFacts' defaults.
    GridCsvFacts facts = Link.EngineFacts ? Link.EngineFacts() : GridCsvFacts{};
    facts.Version = QStringLiteral("%1.%2.%3")
                        .arg(BuildInfo::VersionMajor)
                        .arg(BuildInfo::VersionMinor)
                        .arg(BuildInfo::VersionRevision);
    facts.DateTime = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    facts.ComputerName = Link.ComputerName;
    facts.OsName = QSysInfo::prettyProductName();
    return facts;
}

QStringList GridExportBinding::ActivityLogLines() const
{
    QStringList lines;
    const Grid& log = Link.ListGrid;
    // Reads column 1 of rows 1 through RowCount. A cell with no text gives an empty line, so the
    // list always has exactly one entry per row.
    for (int row = 1; row <= log.RowCount(); ++row)
        lines.append(log.CellText(row, 1).value_or(QString()));
    return lines;
}

ExportService::Outcome GridExportBinding::SaveBrowserGridCsv(const QString& path)
{
    // Only the saved flag and the reason are passed on, put into the service's own outcome type.
    const ExportFile::Outcome saved = Exporter.SaveCsv(path, true);
    return {saved.Saved, saved.Reason};
}

void GridExportBinding::UploadBrowserGrid(const QString& note)
{
    const GridUploadRequest::Identity nobodySaid; // the program keeps no user or organisation name yet
    // A false return from UploadCsv is reported as an upload still running. Nothing new starts,
    // and the user is asked to wait.
    if (!Exporter.UploadCsv(note, true, nobodySaid, Upload))
        Shell::Current().ShowMessage(QStringLiteral("An upload of the grid is still running; please wait for its "
                                                    "outcome."),
                                     MessageIcon::Information, MessageButtons::Ok);
}

void GridExportBinding::ShowInventoryExport()
{
    // Without a program state the window still opens, but whatever the user picks is lost when
    // this local goes away.
    ProgramState fallback;
    ProgramState& s = Link.Program ? *Link.Program : fallback;
    InventoryLocation where;
    where.Present = s.SpiceworksPresent;
    where.Found = s.SpiceworksFolderFound || s.SpiceworksDbFound;
    where.Verified = s.SpiceworksDbFound;
    where.Folder = s.SpiceworksDbFolder;
    where.FileName = s.SpiceworksDbName;
    SpiceworksExpFrm window({Link.Browser, where, Link.Icons16, QString()}, Link.Owner);
    // Covers the screen also where no window manager maximises it.
    if (const QScreen* screen = Link.Owner ? Link.Owner->screen() : QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
    // The file the user picked stays the inventory database for the rest of this run.
    s.SpiceworksFolderFound = where.Found;
    s.SpiceworksDbFound = where.Verified;
    s.SpiceworksDbFolder = where.Folder;
    s.SpiceworksDbName = where.FileName;
}
