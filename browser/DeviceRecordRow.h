#pragma once
// What a finished probe shows on its device row of the network browser: the facts of the record
// as they are, and the states, marks and pictures the result handlers work out from it. The result
// handlers decide what a record means and call these; which column, colour and picture shows it is
// decided here, so no other folder names the row's cells. A cell the grid refuses or a picture the
// list lacks skips that one write.

#include "browser/StatusIcons.h"
#include "core/OleDate.h"
#include "core/Value.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

class Grid;

namespace DeviceRecordRow {

// Text colours of the row.
inline const QColor OfflineAddressColour{170, 170, 170};
inline const QColor WebAddressColour{65, 90, 130};
inline const QColor FinishedStatusColour{170, 170, 170};
inline const QColor AbortedStatusColour{185, 65, 65};
// A name the scanner is not yet sure of.
inline const QColor ProvisionalNameColour{75, 115, 180};

// The facts a device row shows as they are, each in a column of its own.
enum class Fact {
    DeviceName, AssetKey, OSGeneral, OSString, OSEdition, ServicePack, OSBuild, OSCombined, Comment, OSType,
    UserAccess, AdminShare, WMIError, SNMPObjectId, ScanEase, DiscoveryMethods, MAC, MACVendor, ReverseDNS,
    ReverseDNSStatus, FQDN, SQLServerInfo, Manufacturer, Chassis, UserName, Model, UUID, Serial, FirstRouter,
    BehindRouter, TraceOk, TraceMs, TraceRetries, DeviceClock, ClockDiff, BootDate, Uptime, Timezone, AssetName,
    AssetNameSource, BootUUID, NetBIOSName, NetBIOSStatus, WebServer, OpenPorts, TCPRenewals, AccessBy, ShareTime,
    ShareGBTotal, MiscNote, SpeedTest, IPList, PingTime, PingAttempts, PingTTL, EstimatedHops,
};

// The fact's cell takes the value; false when the row or the column is missing.
bool ShowFact(Grid& grid, int row, Fact fact, const Value& value);
// A name or system line shown in its plain colour once certain, else in the provisional one.
void ShowCertainty(Grid& grid, int row, Fact fact, bool certain);

// ---- What the row holds now ----
// The device answers without answering pings (found by a presence check, or alive without a TTL).
bool IsUnpingable(const Grid& grid, int row);
QString PingTimeText(const Grid& grid, int row);
QString OpenPortsText(const Grid& grid, int row);
QString ScanStatusText(const Grid& grid, int row);
// The row shows a system line already.
bool HasOSLine(const Grid& grid, int row);

// ---- States and marks ----
// The presence cell in `state` (Checking writes the empty text a starting probe leaves).
void ShowPresence(Grid& grid, int row, StatusIcons::NBOnState state);
// Nothing answered: not present, the address centred in grey.
void ShowUnanswered(Grid& grid, int row);
// The system line, its name and alias with the alias's picture.
void ShowOSLine(Grid& grid, int row, const QString& longOS, const QString& alias);
// The system's picture after the device name, its bits (when above 0) and the combined line.
void ShowOSSummary(Grid& grid, int row, const QString& alias, std::int32_t bits, const QString& combined);
void ShowDiscoveryMethod(Grid& grid, int row, const QString& text, const QString& iconKey);
// The age picture, the accuracy word (nullopt keeps the one shown) and the MAC date.
void ShowAgeHint(Grid& grid, int row, const QString& iconKey, const std::optional<QString>& accuracy,
                 const Value& macDate);
// The brand with its own picture, else the one it had, else a faded line.
void ShowBrand(Grid& grid, int row, const QString& brand);

struct DeviceTypeFacts {
    QString Type;          // the refined type
    QString Display;       // what the type column shows
    QString SecondaryType;
    QString GeneralType;
    std::int32_t Accuracy = 0;
    QString VMType;
    bool IsWinPC = false;
};
// The type, its display text and the type's picture on the name and the type columns.
void ShowDeviceType(Grid& grid, int row, const DeviceTypeFacts& facts);
void ShowFirewalled(Grid& grid, int row);
void ShowDomainOrWorkgroup(Grid& grid, int row, const QString& name, bool isDomain);
// The address cell's web mark: a blank one when the ports mention no HTTP; `iconKey` ("" for none)
// otherwise. The first device of a group that mentions HTTP switches the group's address cells to
// the web-mark pictures.
void ShowWebMarks(Grid& grid, int row, bool mentionsHttp, const QString& iconKey);
// A finished probe's worker mark starts with "-".
void MarkWorkerFinished(Grid& grid, int row);

// ---- The end of the record ----
// The probe's last status in its finished colour, the refresh time, no result pending, the name in
// its plain colour.
void ShowRecordDone(Grid& grid, int row, const QString& status, OleDate now);
void ShowAborted(Grid& grid, int row);
void ShowPhantom(Grid& grid, int row);
// A fingerprint's connection count goes once the probe has ended.
void ClearConnectionMark(Grid& grid, int row);

// The group's device rows that answer without answering pings.
int CountUnpingable(const Grid& grid, int groupRow);

} // namespace DeviceRecordRow
