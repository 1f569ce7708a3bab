/*
 * Applies a scan to a copy of the inventory. Analysis copies each device into a preview row along
 * with its four original values and indexes the rows by case-folded key. For each scanned device
 * it finds the matching row and runs the four field rules in turn; Apply writes each change, marks
 * the row and adds the points to that field's score. Finish totals the scores, builds and places a
 * new tag only when some field changed, and sorts the rows by address. Analyze runs Start, then
 * MatchRow for each scanned device, then Finish.
 */
#include "export/InventoryAnalysis.h"

#include "browser/StatusIcons.h"
#include "core/IP_Addresses.h"
#include "core/TextHelpers.h"
#include "export/InventoryRows.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace InventoryAnalysis {

namespace {

// Points of the rules.
constexpr int NameCasePoints = 1;
constexpr int NameForAddressPoints = 5;
constexpr int NameIsBrandPoints = 1;
constexpr int DevTypePoints = 2;
constexpr int ServerTypePoints = 3;
constexpr int PlainOSPoints = 1;
constexpr int WindowsOSPoints = 10;
constexpr int ManufacturerPoints = 1;

const QString Unknown = QStringLiteral("Unknown");
const QString Server = QStringLiteral("Server");

int Index(InventoryField field)
{
    return static_cast<int>(field);
}

QString& FieldOf(InventoryDevice& device, InventoryField field)
{
    switch (field) {
    case InventoryField::Name: return device.Name;
    case InventoryField::DeviceType: return device.DeviceType;
    case InventoryField::OperatingSystem: return device.OperatingSystem;
    case InventoryField::Manufacturer: return device.Manufacturer;
    }
    return device.Name;
}

// One rule's verdict: the new value when the field changes, and the points it earns.
struct Verdict {
    bool Change = false;
    QString NewValue;
    int Points = 0;
};

Verdict NameRule(const ScannedDevice& s, const QString& current)
{
    const QString& n = s.Name;
    // Example: current "SERVER01" and scanned "Server01" changes for 1 point. A current name that
    // is an IP address, replaced by "printer", earns 5 points, or 1 when the scan's brand is that
    // same name. A name that differs only in case but is all upper or all lower changes nothing.
    if (n.isEmpty() || n == current)
        return {};
    const bool mixedCase = n != n.toUpper() && n != n.toLower();
    if (n.toUpper() == current.toUpper() && mixedCase)
        return {true, n, NameCasePoints};
    if (!current.isEmpty() && current.front().isDigit() && IP_Addresses::IsValidIP(current))
        return {true, n, s.Brand == n ? NameIsBrandPoints : NameForAddressPoints};
    return {};
}

Verdict DeviceTypeRule(const ScannedDevice& s, const QString& current)
{
    const QString& t = s.DeviceType;
    // Change is set only when either side is "Server" or the current type is vague. Otherwise
    // Points still carries DevTypePoints, which MatchRow scores for a different specific type that
    // is kept. Example: "HttpDevice" to "Printer" changes for 2 points; "Printer" to "Server"
    // changes for 3.
    if (t == current || t == Unknown || TextHelpers::Contains(t, QStringLiteral("Phantom"), false))
        return {};
    const bool server = t == Server || current == Server;
    const bool vague = current == Unknown || current == QLatin1String("SnmpDevice")
        || current == QLatin1String("HttpDevice") || current.isEmpty();
    return {server || vague, t, server ? ServerTypePoints : DevTypePoints};
}

Verdict OSRule(const ScannedDevice& s, const QString& current)
{
    const QString& o = s.OS;
    if (o == Unknown)
        return {};
    // A current value starting with "Auth" counts as unset. Examples: unset and "Linux" gives 1
    // point; "Linux" and "Windows 10 Professional" becomes "Windows 10 Pro" for 10 points; unset
    // and "FreeBSD" changes for 0 points.
    const bool unset = current.isEmpty() || current.startsWith(QLatin1String("Auth"));
    const bool change = unset ? !o.isEmpty() && o != current
                              : o.startsWith(QLatin1String("Windows")) && !current.startsWith(QLatin1String("Windows"));
    if (!change)
        return {};
    int points = 0;
    if (unset && (o == QLatin1String("Linux") || o == QLatin1String("Windows") || o == QLatin1String("Windows?")))
        points = PlainOSPoints;
    if (o.startsWith(QLatin1String("Windows ")))
        points = WindowsOSPoints;
    return {true, ShortenedOS(o), points};
}

Verdict ManufacturerRule(const ScannedDevice& s, const QString& current)
{
    if (!current.isEmpty() || s.Brand.isEmpty() || s.Brand == Unknown)
        return {};
    return {true, s.Brand, ManufacturerPoints};
}

// The preview rows by key, ignoring case as the grids compare keys.
QHash<QString, int> KeyIndex(const QList<PreviewRow>& rows)
{
    QHash<QString, int> index;
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].Device.Key.isEmpty())
            index.insert(rows[i].Device.Key.toCaseFolded(), i);
    return index;
}

int Match(const QHash<QString, int>& index, const ScannedDevice& s)
{
    // The scanned MAC is normalized the way the keys are. The address is tried only when the MAC
    // is empty or unmatched, and -1 means neither found a row.
    if (!s.Mac.isEmpty())
        if (const auto found = index.find(InventoryRows::NormalizedMac(s.Mac).toCaseFolded()); found != index.end())
            return *found;
    if (!s.Address.isEmpty())
        if (const auto found = index.find(s.Address.toCaseFolded()); found != index.end())
            return *found;
    return -1;
}

class Analysis {
public:
    Analysis(const QList<InventoryDevice>& devices, EnhancementState state) : Result{}
    {
        Result.Tag = std::move(state);
        for (const InventoryDevice& device : devices) {
            PreviewRow row;
            row.Device = device;
            row.Original = {device.Name, device.DeviceType, device.OperatingSystem, device.Manufacturer};
            Result.Rows.append(row);
        }
        RowsByKey = KeyIndex(Result.Rows);
    }

    void Start()
    {
        AnalysisTotals& t = Result.Totals;
        // Totals are reset before the old tag is parsed, so DevTypeScore can start from the tag's
        // score; with no old tag it starts at zero.
        t = AnalysisTotals{};
        if (!Result.Tag.OldTagText.isEmpty())
            EnhancementTag::Parse(Result.Tag.OldTagText, Result.Tag);
        t.DevTypeScore = Result.Tag.OldTagText.isEmpty() ? 0 : Result.Tag.DevTypeScore;
    }

    void MatchRow(const ScannedDevice& scanned)
    {
        const int at = Match(RowsByKey, scanned);
        if (at < 0)
            return;
        PreviewRow& row = Result.Rows[at];
        AnalysisTotals& t = Result.Totals;
        // Each rule sees the row's current values, so a second scanned row with the same MAC is
        // judged against what the first one already changed.
        Apply(row, InventoryField::Name, NameRule(scanned, row.Device.Name), t.NameScore);
        const Verdict type = DeviceTypeRule(scanned, row.Device.DeviceType);
        if (type.Change) {
            Apply(row, InventoryField::DeviceType, type, t.DevTypeScore);
        } else if (type.Points > 0 && !ScoredUnchangedType.contains(at)) {
            // A device whose type the scan confirms earns its points once, however many scanned
            // rows share its MAC.
            ScoredUnchangedType.insert(at);
            t.DevTypeScore += type.Points;
        }
        Apply(row, InventoryField::OperatingSystem, OSRule(scanned, row.Device.OperatingSystem), t.OSScore);
        Apply(row, InventoryField::Manufacturer, ManufacturerRule(scanned, row.Device.Manufacturer), t.ManuScore);
        if (row.Enhanced && !Listed.contains(at)) {
            Listed.insert(at);
            Result.EnhancedKeys.append(row.Device.Key);
            ++t.TotalDevsEnh;
        }
    }

    void Finish(const QString& oldTagRowKey, OleDate today)
    {
        AnalysisTotals& t = Result.Totals;
        t.EnhScore = t.NameScore + t.DevTypeScore + t.OSScore + t.ManuScore;
        // TodayScore is the gain over the score stored with the earlier tag.
        t.TodayScore = t.EnhScore - Result.Tag.PrevScore;
        Result.ShowTodayScore = Result.Tag.PrevEnhanced;
        if (t.TotalEnh > 0) {
            // RunCount grows by one for each run that changed something, up to MaxRunCount.
            Result.Tag.RunCount = std::min(Result.Tag.RunCount + 1, EnhancementTag::MaxRunCount);
            Result.Tag.EnhTagText = EnhancementTag::Build(today, Result.Tag.RunCount, t.EnhScore);
            PlaceTag(oldTagRowKey);
        }
        // Sorting comes last because RowsByKey, Listed and ScoredUnchangedType hold positions in
        // the unsorted list. stable_sort keeps rows with equal addresses in load order.
        std::stable_sort(Result.Rows.begin(), Result.Rows.end(), &AddressLess);
    }

    AnalysisResult Result;

private:
    void Apply(PreviewRow& row, InventoryField field, const Verdict& verdict, std::int32_t& score)
    {
        if (!verdict.Change)
            return;
        FieldOf(row.Device, field) = verdict.NewValue;
        // Every change counts toward TotalEnh and its field's count, even when the same field of
        // the same row changes again for another scanned row.
        row.Changed[static_cast<size_t>(Index(field))] = true;
        row.Enhanced = row.Export = true;
        ++Result.Totals.FieldEnh[static_cast<size_t>(Index(field))];
        ++Result.Totals.TotalEnh;
        score += verdict.Points;
    }

    void PlaceTag(const QString& oldTagRowKey)
    {
        PreviewRow* target = nullptr;
        if (!oldTagRowKey.isEmpty())
            if (const auto found = RowsByKey.find(oldTagRowKey.toCaseFolded()); found != RowsByKey.end())
                target = &Result.Rows[*found];
        // Falls back to the first enhanced row, in load order, whose description is empty. If
        // there is no such row, no row receives the tag.
        for (int i = 0; !target && i < Result.Rows.size(); ++i)
            if (Result.Rows[i].Enhanced && Result.Rows[i].Device.Description.isEmpty())
                target = &Result.Rows[i];
        if (!target)
            return;
        target->Device.Description = Result.Tag.EnhTagText;
        target->TagPlaced = target->Export = true;
    }

    QHash<QString, int> RowsByKey;
    QSet<int> Listed;
    QSet<int> ScoredUnchangedType;
};

} // namespace

QString ShortenedOS(const QString& os)
{
    if (!os.startsWith(QLatin1String("Windows ")))
        return os;
    static const std::array<std::pair<QString, QString>, 3> words{{
        {QStringLiteral("Enterprise"), QStringLiteral("Ent")},
        {QStringLiteral("Professional"), QStringLiteral("Pro")},
        {QStringLiteral("Ultimate"), QStringLiteral("Ult")},
    }};
    for (const auto& [word, shortWord] : words)
        if (os.contains(word, Qt::CaseInsensitive))
            return QString(os).replace(word, shortWord, Qt::CaseSensitive);
    return os;
}

bool AddressLess(const PreviewRow& a, const PreviewRow& b)
{
    return StatusIcons::CompareAddresses(Value(a.Device.IpAddress), Value(b.Device.IpAddress)) < 0;
}

AnalysisResult Analyze(const QList<InventoryDevice>& devices, const QList<ScannedDevice>& scanned,
                       EnhancementState state, const QString& oldTagRowKey, OleDate today)
{
    Analysis analysis(devices, std::move(state));
    analysis.Start();
    for (const ScannedDevice& s : scanned)
        analysis.MatchRow(s);
    analysis.Finish(oldTagRowKey, today);
    return std::move(analysis.Result);
}

} // namespace InventoryAnalysis
