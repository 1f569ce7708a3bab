#pragma once
// The enhancement proposal: every scanned device is matched with the inventory device of the same
// MAC address (both sides in the program's own MAC form), else of the same IPv4 address, and four
// fields of that inventory device get the scan's better value by fixed rules (name, device type,
// operating system, manufacturer), each change scored and counted. Pure: plain rows in, the
// preview rows, counts, scores and tag out.
//
// A device changed in any field is enhanced: it is exported, listed once for the playback and
// counted once, however many scanned rows share its MAC. The row that receives the tag is
// exported too, so the tag reaches the inventory.

#include "core/OleDate.h"
#include "export/EnhancementTag.h"
#include "export/InventoryDevice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// What the scan knows of one network browser row.
struct ScannedDevice {
    QString Mac;        // NBMac
    QString Address;    // NBIP
    QString Name;       // MachineNameNB
    QString DeviceType; // NBDevDispType
    QString OS;         // NBOSNew
    QString Brand;      // NBBrand
};

enum class InventoryField { Name, DeviceType, OperatingSystem, Manufacturer };
inline constexpr int InventoryFieldCount = 4;

struct PreviewRow {
    InventoryDevice Device;                                 // proposed values where changed
    std::array<QString, InventoryFieldCount> Original;      // the database's values of the four fields
    std::array<bool, InventoryFieldCount> Changed{};        // which of the four the analysis changed
    bool Enhanced = false; // some field changed
    bool Export = false;   // goes into the import CSV: enhanced, or holding the new tag
    bool TagPlaced = false;
};

struct AnalysisTotals {
    std::int32_t TotalEnh = 0;     // field changes
    std::int32_t TotalDevsEnh = 0; // devices changed
    std::array<std::int32_t, InventoryFieldCount> FieldEnh{};
    std::int32_t NameScore = 0;
    std::int32_t DevTypeScore = 0; // starts at the earlier tag's score
    std::int32_t OSScore = 0;
    std::int32_t ManuScore = 0;
    std::int32_t EnhScore = 0;
    std::int32_t TodayScore = 0;
};

struct AnalysisResult {
    QList<PreviewRow> Rows;    // sorted by address
    AnalysisTotals Totals;
    QStringList EnhancedKeys;  // in the order found, each once
    EnhancementState Tag;      // with the new tag text when something changed
    bool ShowTodayScore = false; // the database was enhanced before
};

namespace InventoryAnalysis {

// `devices` keyed (InventoryRows::KeyRows); `state` and `oldTagRowKey` as the load left them.
AnalysisResult Analyze(const QList<InventoryDevice>& devices, const QList<ScannedDevice>& scanned,
                       EnhancementState state, const QString& oldTagRowKey, OleDate today);

// The operating system as the inventory gets it: in a "Windows " name the first of "Enterprise",
// "Professional" and "Ultimate" it holds (ignoring case) is shortened where spelled exactly so.
QString ShortenedOS(const QString& os);

// Rows ordered by their address, as the preview sorts them.
bool AddressLess(const PreviewRow& a, const PreviewRow& b);

} // namespace InventoryAnalysis
