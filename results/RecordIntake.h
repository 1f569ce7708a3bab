#pragma once
// The intake of a scanner's finished device record: WSendDone writes everything the record says
// into the device's row of the network browser, in a fixed order, and works out the row's state,
// marks and the group's counts on the way (DeviceRowSteps). Runs on the UI thread inside the
// scanner's "Done" event; it keeps nothing between calls, so a device scanned again gets its
// second record applied over the first.

#include "core/Value.h"
#include "scanner/DeviceRecord.h"

#include <QString>

class ActivityLogger;
class CellGrid;
class NetBrowser;
class ResultsHost;
class ScanSources;

class RecordIntake {
public:
    struct Links {
        NetBrowser& Browser;
        // The sources tree's counts, for the group's hidden devices.
        ScanSources& SourceCounts;
        CellGrid& MiniIPGrid;
        ResultsHost& Host;
        ActivityLogger& Log;
    };

    explicit RecordIntake(Links links) : Link(links) {}

    // Applies the record of the device at `row` of the browser (the row of "*" + `target`).
    // `alive` is the scanner's verdict: only the Boolean True means that the device answered.
    // `groupPrefix` is the /24 prefix with its trailing dot that keys the group in the scan-sources
    // tree. The asset key written is the record's own `UniqueKey`. A row that does not exist
    // changes nothing.
    void WSendDone(int row, const QString& target, const DeviceRecord& record, const Value& alive,
                   const QString& groupPrefix);

private:
    Links Link;
};
