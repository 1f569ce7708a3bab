/*
 * Builds and fills the asset list grid. Arrange groups the database entries by the case-folded
 * value of one field and sorts them, touching no grid. Rows then adds them in bounded batches:
 * StartFill resets the list and indexes every pending asset, and each later FillStep call resumes
 * from GroupAt, EntryAt and GroupRowAdded. Probe progress is kept by case-folded asset key in
 * Progress, so a row added after its probe began still shows the latest percent.
 */
#include "browser/AssetList.h"

#include "browser/GridStyle.h"
#include "browser/NetBrowserRows.h"
#include "browser/StatusIcons.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace AssetList {
namespace {

using AssetListSource::Entry;

struct ListColumn {
    const QString& Key;
    const char* Caption;
    int Width;
    Field Of; // nullptr: written by the list itself
};

// Built on first call rather than at load; AddAssetRow reads every column's Of through the entry.
const std::array<ListColumn, 9>& Columns()
{
    static const std::array<ListColumn, 9> columns{{
        {Key::Name, "Name", 230, &Entry::Name},
        {Key::Status, "Status", 130, &Entry::LastScanStat},
        {Key::IP, "IP Address", 100, &Entry::IPAddress},
        {Key::MAC, "MAC Address", 120, &Entry::MAC},
        {Key::Brand, "Brand", 130, &Entry::Brand},
        {Key::Type, "Device Type", 100, &Entry::DeviceType},
        {Key::OS, "Operating System", 160, &Entry::OS},
        {Key::Group, "Workgroup/Domain", 120, &Entry::Group},
        {Key::LastSeen, "Last Seen", 140, &Entry::LastSeen},
    }};
    return columns;
}

// Name is a column key from Key, which is what FindGrouping matches the requested name against.
const std::array<Grouping, 4>& Groupings()
{
    static const std::array<Grouping, 4> groupings{{
        {Key::Group, &Entry::Group, QStringLiteral("No workgroup or domain")},
        {Key::Type, &Entry::DeviceType, QStringLiteral("Unknown device type")},
        {Key::Brand, &Entry::Brand, QStringLiteral("Unknown brand")},
        {Key::OS, &Entry::OS, QStringLiteral("Unknown operating system")},
    }};
    return groupings;
}

// The empty value folds to the empty string, so the unnamed group's key is exactly this mark,
// which Arrange's final sort tests for.
const QString GroupKeyMark = QStringLiteral("Group:");

QString Folded(const QString& text)
{
    return text.toCaseFolded();
}

} // namespace

// The match ignores case, so "ASTYPE" finds the device type grouping.
const Grouping* FindGrouping(const QString& name)
{
    const QString wanted = name.isEmpty() ? DefaultGrouping : name;
    for (const Grouping& g : Groupings())
        if (g.Name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

void InitDBList(Grid& dbList, const GridImageList& icons16)
{
    dbList.BeginUpdate();
    GridLook look = GridStyle::BaseLook();
    dbList.SetLook(look);
    dbList.SetImageList(GridStyle::IconList16, icons16);
    for (const ListColumn& c : Columns())
        dbList.AddCol(c.Key, QString::fromLatin1(c.Caption), c.Width, GridSortType::TextNoCase);
    dbList.EndUpdate();
}

QString GroupCaption(const QString& value, int assets)
{
    // GroupCaption("WORKGROUP", 3) gives "WORKGROUP (3 assets)"; a count of 1 gives "(1 asset)".
    return value + QStringLiteral(" (") + QString::number(assets) + (assets == 1 ? u" asset)"_qs : u" assets)"_qs);
}

std::vector<Group> Arrange(std::vector<Entry> entries, const Grouping& grouping)
{
    // byValue maps a folded value to its index in groups; the first spelling met becomes the
    // caption, so "Office" and "OFFICE" share one group captioned "Office".
    QHash<QString, std::size_t> byValue;
    std::vector<Group> groups;
    std::vector<QString> values;
    for (Entry& e : entries) {
        const QString value = (e.*grouping.Of).trimmed();
        const QString folded = Folded(value);
        auto found = byValue.constFind(folded);
        if (found == byValue.cend()) {
            found = byValue.insert(folded, groups.size());
            // Caption holds the bare value (or Unnamed) until the count is known; it is replaced
            // further down.
            groups.push_back({GroupKeyMark + folded, value.isEmpty() ? grouping.Unnamed : value, {}});
            values.push_back(value);
        }
        groups[*found].Entries.push_back(std::move(e));
    }
    for (Group& g : groups) {
        // Entries are ordered by address, then by name ignoring case; the stable sort keeps
        // database order for equal entries.
        std::stable_sort(g.Entries.begin(), g.Entries.end(), [](const Entry& a, const Entry& b) {
            const int byAddress = StatusIcons::CompareAddresses(Value(a.IPAddress), Value(b.IPAddress));
            return byAddress != 0 ? byAddress < 0 : a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
        });
        g.Caption = GroupCaption(g.Caption, static_cast<int>(g.Entries.size()));
    }
    // The unnamed group (key "Group:") goes last, the others by caption.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        const bool aUnnamed = a.Key == GroupKeyMark;
        const bool bUnnamed = b.Key == GroupKeyMark;
        // When exactly one of the pair is unnamed, a comes first only if b is the unnamed one.
        if (aUnnamed != bUnnamed)
            return bUnnamed;
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

QString ProgressPictureKey(int percent)
{
    // Steps run downward, so the first one at or below the percent wins: 55 gives "PBar50", 3
    // gives "PBar01", and a negative percent falls through to "PBar00".
    static constexpr std::array<int, 13> Steps{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 5, 1, 0};
    for (int step : Steps)
        if (percent >= step)
            return QStringLiteral("PBar%1").arg(step, 2, 10, QLatin1Char('0'));
    return QStringLiteral("PBar00");
}

// ---- Rows ----

void Rows::Clear()
{
    Pending.clear();
    GroupAt = EntryAt = 0;
    GroupRowAdded = false;
    Active = false;
    Assets = 0;
    KnownKeys.clear();
    KeyOfAddress.clear();
    Progress.clear();
    DBList.Clear();
}

void Rows::StartFill(std::vector<Group> groups)
{
    // KnownKeys and KeyOfAddress cover all pending assets before any row exists, so a probe can be
    // matched to an asset that is not in the grid yet.
    Clear();
    Pending = std::move(groups);
    QHash<QString, QString> lastSeenAt;
    for (const Group& g : Pending)
        for (const Entry& e : g.Entries) {
            KnownKeys.insert(Folded(e.Key));
            ++Assets;
            if (e.IPAddress.isEmpty())
                continue;
            // Several assets may have used one address: the one seen there last holds it now.
            auto at = lastSeenAt.find(e.IPAddress);
            // LastSeen is compared as text; on equal texts the entry met first keeps the address.
            if (at == lastSeenAt.end() || e.LastSeen > *at) {
                lastSeenAt.insert(e.IPAddress, e.LastSeen);
                KeyOfAddress.insert(e.IPAddress, e.Key);
            }
        }
    Active = !Pending.empty();
}

bool Rows::FillStep(int maxRows)
{
    if (!Active)
        return true;
    DBList.BeginUpdate();
    // Moving on to the next group adds no row, so it does not count toward maxRows. With maxRows 3
    // and a group of two assets, one call adds the group row and both asset rows, and the next
    // call moves on.
    for (int added = 0; added < maxRows && GroupAt < Pending.size();) {
        const Group& g = Pending[GroupAt];
        if (!GroupRowAdded) {
            AddGroupRow(g);
            GroupRowAdded = true;
            ++added;
            continue;
        }
        if (EntryAt < g.Entries.size()) {
            AddAssetRow(g.Key, g.Entries[EntryAt++]);
            ++added;
            continue;
        }
        ++GroupAt;
        EntryAt = 0;
        GroupRowAdded = false;
    }
    DBList.EndUpdate();
    // Once every group is done, Pending is released and later calls return true at once.
    if (GroupAt >= Pending.size()) {
        Active = false;
        Pending.clear();
    }
    return !Active;
}

void Rows::AddGroupRow(const Group& group)
{
    const int row = DBList.AddRow(group.Key, 0, true);
    // A row index of 0 or less means the grid added no row, and the caption is skipped.
    if (row <= 0)
        return;
    DBList.SetCellValue(row, Key::Name, Value(group.Caption));
    DBList.SetCellFontFlags(row, Key::Name, GridFontBold);
}

void Rows::AddAssetRow(const QString& groupKey, const Entry& entry)
{
    // A key the list holds already (a group's, or a second row of one asset) adds nothing.
    const int row = DBList.AddRow(entry.Key, groupKey);
    if (row <= 0)
        return;
    for (const ListColumn& c : Columns())
        DBList.SetCellValue(row, c.Key, Value(entry.*c.Of));
    // Progress recorded before this row existed is shown as soon as the row is added.
    if (const auto percent = Progress.constFind(Folded(entry.Key)); percent != Progress.cend())
        Show(entry.Key, *percent);
}

QString Rows::AssetKeyOf(const QString& key) const
{
    // A direct key match is tried first; only otherwise is a device key resolved through the asset
    // last seen at its address.
    if (KnownKeys.contains(Folded(key)))
        return key;
    if (NetBrowserRows::IsDeviceRowKey(key))
        return KeyOfAddress.value(NetBrowserRows::AddressOfDeviceRowKey(key));
    return QString();
}

bool Rows::ShowAssetProgress(const QString& key, int percent)
{
    const QString asset = AssetKeyOf(key);
    if (asset.isEmpty())
        return false;
    // The percent is kept even when the row is not added yet; Show skips rows the grid lacks.
    Progress.insert(Folded(asset), percent);
    Show(asset, percent);
    return true;
}

bool Rows::ShowProbeEnded(const QString& key, const QString& status)
{
    const QString asset = AssetKeyOf(key);
    if (asset.isEmpty())
        return false;
    Progress.remove(Folded(asset));
    if (DBList.RowIndex(asset) > 0) {
        // Clearing the tag and setting icon 0 undoes what Show set on the row.
        DBList.SetRowTag(asset, Value());
        DBList.SetCellValue(asset, Key::Status, Value(status));
        DBList.SetCellIcon(asset, Key::Status, 0);
    }
    return true;
}

void Rows::Show(const QString& assetKey, int percent)
{
    if (DBList.RowIndex(assetKey) <= 0)
        return;
    // The tag keeps the percent as a 32-bit integer for the status cell's bar.
    DBList.SetRowTag(assetKey, Value(std::int32_t{percent}));
    DBList.SetCellValue(assetKey, Key::Status,
                        Value(QStringLiteral("Scanning - ") + QString::number(percent) + u'%'));
    GridStyle::SetIconByKey(DBList, assetKey, Key::Status, GridStyle::IconSlot::Icon, ProgressPictureKey(percent));
}

} // namespace AssetList
