#pragma once
// The steps that write a finished record into its device row of the network browser, each a few
// cells, icons and colours. WSendDone (RecordIntake) runs them in their fixed order; tests run them
// one at a time. Every write stands alone: a cell the grid refuses or an icon key the list lacks
// skips that one write and the step goes on.

#include "scanner/DeviceRecord.h"

#include <QColor>
#include <QString>
#include <cstdint>

class CellGrid;
class Grid;

namespace DeviceRowSteps {

// Text colours of the row.
inline const QColor OfflineAddressColour{170, 170, 170};
inline const QColor WebAddressColour{65, 90, 130};
inline const QColor FinishedStatusColour{170, 170, 170};
inline const QColor AbortedStatusColour{185, 65, 65};

// The device's row and where its facts show.
struct DeviceRow {
    Grid& Browser;
    Grid& Sources;    // the scan-sources tree, for the group's hidden-device count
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

// Nothing answered: grey map cell, `NBOn` False, the address centred in grey.
void ApplyOfflineState(const DeviceRow& d);

// `NBOSOk`, `NBOS`, `OSAliasNB` and their icons, unless the row has a system line already and the
// record only guesses "Windows".
void WriteOSLine(const DeviceRow& d, const DeviceRecord& r);
// The system icon after the device name, `NBOSBits` (when above 0) and the combined `NBOSNew`.
void WriteOSSummary(const DeviceRow& d, const DeviceRecord& r);

// `NBOn` from the record's presence facts (phantom 4, presence-found "1", online True with its hop
// estimate, or "2" for a device alive without a ping reply) and the device's map cell.
void ApplyPresenceState(const DeviceRow& d, const DeviceRecord& r, bool phantom);

// `NBDiscShortMeth`: the first discovery method, with the ping time for a ping, and its icon.
void WriteDiscoveryMethod(const DeviceRow& d, const DeviceRecord& r);

// `NBMacDate`, `NBMacDateAcc` and the age icon.
void WriteAgeHint(const DeviceRow& d, const DeviceRecord& r);

// `NBBrand` and its icon: the brand's own picture, else the one it had, else a faded line.
void WriteBrand(const DeviceRow& d, const DeviceRecord& r);

// The refined type in `NBDevType`, its display text and icon, and the type facts of the record.
void WriteDeviceType(const DeviceRow& d, const DeviceRecord& r, const WorkingValues& w);

// A firewalled device: `NBIsFWed` True and the firewall icons. Nothing otherwise.
void WriteFirewallMarks(const DeviceRow& d, const DeviceRecord& r);

// `NBGroupName` with the domain or workgroup icon, when the record names one.
void WriteDomainOrWorkgroup(const DeviceRow& d, const DeviceRecord& r);

// The web marks of the address cell from the ports text the row holds now. The first device of a
// group that mentions HTTP switches the group's address cells to the 9 x 17 slot.
void WriteWebMarks(const DeviceRow& d);

// The status, colours, refresh time, aborted and phantom states, the unpingable mark, the group's
// counts and caption, and the group's order, for every record.
void FinishDeviceRow(const DeviceRow& d, const DeviceRecord& r, bool phantom, OleDate now);

// The group's counts from its device rows as they stand: the unpingable count in the group row's
// `NBOn` and its caption, and the hidden-device count of the sources tree. A count is written only
// when it changed, so a group without such devices keeps empty cells.
void RecountGroup(Grid& browser, int groupRow, Grid& sources, const QString& group);

// Sorts exactly the group's device rows by the browser's current sort order and redraws their
// address pipes.
void ResortGroup(Grid& browser, int groupRow);

} // namespace DeviceRowSteps
