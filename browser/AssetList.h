#pragma once
// The asset list `DBList`: every asset of the asset database, one row each, under a group row per
// value of the field the list is grouped by (the workgroup or domain unless asked otherwise).
// Asset rows are keyed by the asset key; a row's tag holds the percent of the probe running on it,
// which its status cell shows as text and as a bar.
//
// A list of tens of thousands of assets is arranged (grouped and sorted) away from the UI thread
// and added to the grid a bounded number of rows at a time, so the window stays responsive while
// it fills. Names and other texts from the network are shown as they came, as plain text.

#include "browser/AssetListSource.h"
#include "platform/grid/Grid.h"
#include "platform/grid/GridTypes.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <vector>

namespace AssetList {

namespace Key {
inline const QString Name = QStringLiteral("asName");
inline const QString Status = QStringLiteral("asStatus");
inline const QString IP = QStringLiteral("asIP");
inline const QString MAC = QStringLiteral("asMAC");
inline const QString Brand = QStringLiteral("asBrand");
inline const QString Type = QStringLiteral("asType");
inline const QString OS = QStringLiteral("asOS");
inline const QString Group = QStringLiteral("asGroup");
inline const QString LastSeen = QStringLiteral("asLastSeen");
} // namespace Key

// The grouping an empty name selects.
inline const QString DefaultGrouping = Key::Group;

using Field = QString AssetListSource::Entry::*;

// A field the list can be grouped by, named by its column key; assets without a value share the
// group captioned `Unnamed`.
struct Grouping {
    QString Name;
    Field Of;
    QString Unnamed;
};

// The grouping of that name; the empty name is the default grouping; nullptr for any other name.
const Grouping* FindGrouping(const QString& name);

// The columns (all of Key, Name first), the look and the 16-pixel icons for the progress bars.
void InitDBList(Grid& dbList, const GridImageList& icons16);

struct Group {
    QString Key; // "Group:" and the case-folded value, apart from every asset key
    QString Caption;
    std::vector<AssetListSource::Entry> Entries;
};

// The assets grouped by a case-insensitive value of the grouping's field: groups in caption order
// (case ignored) with the unnamed group last, assets by address within a group. Touches no grid, so
// it runs on any thread.
std::vector<Group> Arrange(std::vector<AssetListSource::Entry> entries, const Grouping& grouping);

// "WORKGROUP (3 assets)"; "(1 asset)" for one.
QString GroupCaption(const QString& value, int assets);

// The key of the 16-pixel progress bar for a percent: the step at or below it (0, 1, 5, 10, 20 ...
// 100).
QString ProgressPictureKey(int percent);

// Fills the list and shows probe progress in it.
class Rows {
public:
    explicit Rows(Grid& dbList) : DBList(dbList) {}

    // Empties the list; a fill in progress stops.
    void Clear();
    // Empties the list and starts filling it with `groups`; FillStep adds the rows.
    void StartFill(std::vector<Group> groups);
    // Adds at most `maxRows` rows (group rows count); true when the list is complete.
    bool FillStep(int maxRows);
    bool Filling() const { return Active; }
    int AssetCount() const { return Assets; }

    // The asset row of a probe's key shows "Scanning - n%" and its bar, and keeps the percent in
    // its tag. The key is an asset key, or a network browser device key ("*" and the address),
    // which names the asset last seen at that address. A row not added yet shows it when it is.
    // False when no asset of the list matches.
    bool ShowAssetProgress(const QString& key, int percent);
    // The probe ended: the asset's row shows `status` in place of its percent. False when no asset
    // of the list matches.
    bool ShowProbeEnded(const QString& key, const QString& status);
    // The asset key a probe's key names; empty when no asset matches.
    QString AssetKeyOf(const QString& key) const;

private:
    void AddGroupRow(const Group& group);
    void AddAssetRow(const QString& groupKey, const AssetListSource::Entry& entry);
    void Show(const QString& assetKey, int percent);

    Grid& DBList;
    std::vector<Group> Pending;
    std::size_t GroupAt = 0;
    std::size_t EntryAt = 0;
    bool GroupRowAdded = false;
    bool Active = false;
    int Assets = 0;
    // Every asset of the fill by key (case-folded, as the grid compares), and the asset last seen at
    // each address.
    QSet<QString> KnownKeys;
    QHash<QString, QString> KeyOfAddress;
    // The latest percent of each asset probed since the fill began.
    QHash<QString, int> Progress;
};

} // namespace AssetList
