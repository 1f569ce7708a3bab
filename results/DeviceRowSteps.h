#pragma once
// The steps that turn a finished record into what its device row of the network browser shows:
// each works out its values from the record and hands them to the browser's typed row operations
// (DeviceRecordRow), and paints the device's cell of the IP map. WSendDone (RecordIntake) runs them
// in their fixed order; tests run them one at a time. Every write stands alone: a cell the grid
// refuses or an icon key the list lacks skips that one write and the step goes on.

#include "scanner/DeviceRecord.h"

#include <QString>
#include <cstdint>

class CellGrid;
class NetBrowser;
class ScanSources;

namespace DeviceRowSteps {

// The device's row and where its facts show.
struct DeviceRow {
    NetBrowser& Browser;
    ScanSources& Counts; // the scan-sources tree's counts, for the group's hidden devices
    int Row;          // the device row of the browser
    QString Target;   // the device's address
    QString Group;    // the /24 prefix that keys the group's rows of the sources tree
    CellGrid* Map;    // the IP map when it shows the device's /24, else null
};

// What the record says once its gaps are filled: the type ("Unknown" when the record gave none,
// its accuracy then 0) and, on the alive path only, the phantom flag.
struct WorkingValues {
    QString DeviceType;
    std::int32_t Accuracy = 0;
    bool Phantom = false;
};
WorkingValues WorkingValuesOf(const DeviceRecord& record, bool alive);

// Nothing answered: grey map cell, not present, the address centred in grey.
void ApplyOfflineState(const DeviceRow& d);

// The system line, unless the row has one already and the record only guesses "Windows".
void WriteOSLine(const DeviceRow& d, const DeviceRecord& r);
// The system icon after the device name, the bits (when above 0) and the combined system line.
void WriteOSSummary(const DeviceRow& d, const DeviceRecord& r);

// The presence from the record's facts (phantom, found by a presence check, online with its hop
// estimate, or alive without a ping reply) and the device's map cell.
void ApplyPresenceState(const DeviceRow& d, const DeviceRecord& r, bool phantom);

// The first discovery method, with the ping time for a ping, and its icon.
void WriteDiscoveryMethod(const DeviceRow& d, const DeviceRecord& r);

// The MAC date, its accuracy and the age icon.
void WriteAgeHint(const DeviceRow& d, const DeviceRecord& r);

// The brand and its icon.
void WriteBrand(const DeviceRow& d, const DeviceRecord& r);

// The refined type, its display text and icon, and the type facts of the record.
void WriteDeviceType(const DeviceRow& d, const DeviceRecord& r, const WorkingValues& w);

// A firewalled device's marks. Nothing otherwise.
void WriteFirewallMarks(const DeviceRow& d, const DeviceRecord& r);

// The domain or workgroup with its icon, when the record names one.
void WriteDomainOrWorkgroup(const DeviceRow& d, const DeviceRecord& r);

// The web marks of the address cell from the ports text the row holds now. The first device of a
// group that mentions HTTP switches the group's address cells to the 9 x 17 slot.
void WriteWebMarks(const DeviceRow& d);

// The status, colours, refresh time, aborted and phantom states, the unpingable mark, the group's
// counts and caption, and the group's order, for every record.
void FinishDeviceRow(const DeviceRow& d, const DeviceRecord& r, bool phantom, OleDate now);

// The group's counts from its device rows as they stand: the group row's unpingable count and its
// caption, and the hidden-device count of the sources tree. A count is written only when it
// changed, so a group without such devices keeps empty cells.
void RecountGroup(NetBrowser& browser, int groupRow, ScanSources& counts, const QString& group);

} // namespace DeviceRowSteps
