#pragma once
// The program-wide values start-up sets and the rest of the program reads: limits, flags, the
// computer's own addresses, the inventory database's whereabouts and the settings. One object,
// owned by the program; each part is handed the values it needs.

#include "core/ConfigFile.h"
#include "core/KeyedCollection.h"

#include <QString>
#include <QStringList>

struct ProgramState {
    // True from the first start-up step until just before the window is shown; grid handlers do
    // nothing while it is set.
    bool FormLoading = false;
    bool DeveloperMode = false;
    bool AppQuitting = false;
    // The engine's routines go on after a run-time error instead of entering their error handling.
    bool EngineErrorsResume = false;
    bool EngineHealthy = false;
    bool PresenceScansOn = false;

    // The inventory database the export feeds.
    bool SpiceworksPresent = false;
    bool SpiceworksFolderFound = false;
    bool SpiceworksDbFound = false;
    QString SpiceworksDbName;
    QString SpiceworksDbFolder;

    QString LocalComputerName;
    QString LocalAddress;     // the first of LocalAddresses, empty when there is none
    QStringList LocalAddresses;
    QString AssetDatabasePath;
    QString InstallationId;   // 32 hexadecimal digits, kept in the user's settings store

    int LiveScanLimit = 0;
    int PresenceScanLimit = 0;
    int GlobalThreadLimit = 0;
    int DiscoveryWorkerIndex = 0;

    ConfigValues Settings;
    // The task settings every probe task carries ("SNMPComStrng", "ScanSpeed", "TraceRTSet", ...).
    KeyedCollection SettingsColPrv;
    // The settings file may be written back at close: it was read in this run, or there was none.
    // A file that was there but could not be read or was rejected stays as it is.
    bool ConfigLoaded = false;
};
