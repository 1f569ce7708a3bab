#pragma once
// The local sweep wired as the program wires it, for the lab: the real echo service, the kernel's
// neighbour table and the vendor table of the built asset database, with an engine on the real
// clock whose master timer does not run and which has no workers, so handed-over hosts' probe
// tasks only queue. Users link quarvelin_ping and SQLite.

#include "browser/NetBrowser.h"
#include "browser/NetBrowserColumns.h"
#include "engine/ScanEngine.h"
#include "engine/ScanSources.h"
#include "ping/NeighbourSource.h"
#include "ping/PingSweep.h"
#include "ping/StatusCellGrids.h"
#include "platform/icmp/IcmpService.h"
#include "scanner/MACVendorLookup.h"
#include "support/EngineFixture.h"

#include <sqlite3.h>

struct LabSweepRig {
    NetBrowser BrowserRows;
    Grid& Browser = BrowserRows.ViewModel();
    ScanSources SourceTree{BrowserRows};
    // The sources tree as its view shows it.
    const Grid& Sources = SourceTree.ViewModel();
    Grid ListGrid;
    ProgramState Program;
    RecordingLog Log;
    RecordingHost Host;
    ScanEngine Engine{ScanEngine::Links{SourceTree, BrowserRows, Program, Log, Host}};
    StatusCellGrids Cells;
    SystemNeighbourSource Neighbours;
    sqlite3* Db = nullptr;
    MACVendorLookup Vendors;
    IcmpService Icmp;
    PingSweep Sweep;

    // `assetDatabase`: the vendor table's file, opened read-only when it can be.
    LabSweepRig(IcmpService::Preference preference, const char* assetDatabase, const QStringList& localAddresses)
        : Icmp(preference),
          Sweep(PingSweep::Links{Engine, BrowserRows, ListGrid, Cells, Neighbours, Vendors}, &Icmp)
    {
        SourceTree.InitGrid();
        NetBrowserColumns::InitNetBrowserGrid(Browser, false, {});
        Engine.BindSweep(&Sweep);
        Engine.CreateGrids();
        Cells.LayOutAtStartUp();
        if (sqlite3_open_v2(assetDatabase, &Db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            Vendors.Open(Db);
        Sweep.InitPingSubsystem(QString(), localAddresses);
    }
    ~LabSweepRig()
    {
        Sweep.Shutdown();
        Engine.BindSweep(nullptr);
        Vendors.Close();
        sqlite3_close(Db);
    }
    LabSweepRig(const LabSweepRig&) = delete;
    LabSweepRig& operator=(const LabSweepRig&) = delete;

    // A /24 in the sources tree and the browser, queued for a scan.
    void QueueGroup(const QString& prefix)
    {
        SourceTree.AddScanSource(prefix + u'1', QStringLiteral("Queued"));
        Engine.QueueScanGroup(prefix);
    }
};
