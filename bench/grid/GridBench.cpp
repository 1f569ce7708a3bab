// The grid model against QStandardItemModel doing the same work on the network browser's shape:
// 256 /24 groups of 254 device rows, 87 columns, about 30 cells written per device row by
// (row key, column key). Both sides get the same prebuilt keys and cell values, so string payloads
// are shared and the figures compare the containers.
//
// QStandardItemModel has no keys of its own; its side keeps a QHash from row key to the row's first
// item and from column key to column, which is what a program built on it would do. For the flat
// lookup its own search (findItems) is measured, and the hash-indexed form is printed as well; that
// index is keyed by the folded key and folds the key of every lookup, since the grid's lookups
// ignore case too.
//
// A second set runs the real network browser: 65,024 device rows handed to AddIP (the row writer
// the sweep and the result handlers use) in a grid set up with the browser's 87 columns, then one
// header click on the address column, which sorts the devices of all 256 groups and redraws their
// address icons. Its baseline is a QStandardItemModel program doing the same writes by key (icons
// as QIcon: the cell's icon in Qt::DecorationRole, the extra icon in a user role, the name's
// colour as a brush) and the same per-group sort with the same address comparison, followed by
// the same address icons.
//
// The output ends with "ratio <figure> <baseline cost / our cost>"; above 1 means the grid is better.
// Times are CPU times (the fastest of the repetitions); memory is the heap growth while building.
// Freed memory is kept in the process (no trimming, no separate mappings) and each side builds its
// model once before timing, so both measure their own work rather than the kernel handing out
// fresh pages, which on a busy machine costs more than the work itself.

#include "browser/AddressPipes.h"
#include "browser/GroupCaptions.h"
#include "browser/NetBrowserColumns.h"
#include "browser/NetBrowserRows.h"
#include "browser/NetBrowserSort.h"
#include "browser/StatusIcons.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "core/DiscoveryRecord.h"

#include <QBrush>
#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int GroupCount = 256;
constexpr int DevicesPerGroup = 254;
constexpr int ColumnCount = 87;
constexpr int CellsPerDevice = 30;
constexpr int IpColumn = 2; // 0-based, "NBIP"

struct Shape {
    QStringList ColKeys;
    std::vector<int> WrittenCols;          // the 30 columns a device row gets, in writing order
    QStringList GroupKeys;
    std::vector<QStringList> DeviceKeys;   // per group
    std::vector<std::vector<Value>> Values;        // per device number within a group, per written column
    std::vector<std::vector<QVariant>> Variants;   // the same values for the item model

    Shape()
    {
        for (int c = 0; c < ColumnCount; ++c)
            ColKeys << QStringLiteral("NBCol%1").arg(c);
        ColKeys[IpColumn] = QStringLiteral("NBIP");
        std::mt19937 random(7);
        std::vector<int> cols(ColumnCount);
        for (int c = 0; c < ColumnCount; ++c)
            cols[static_cast<size_t>(c)] = c;
        std::shuffle(cols.begin() + 1, cols.end(), random);
        WrittenCols.assign(cols.begin(), cols.begin() + CellsPerDevice);
        if (std::find(WrittenCols.begin(), WrittenCols.end(), IpColumn) == WrittenCols.end())
            WrittenCols.back() = IpColumn;
        for (int g = 0; g < GroupCount; ++g) {
            const QString prefix = QStringLiteral("10.%1.%2.").arg(g / 256).arg(g % 256);
            GroupKeys << prefix;
            QStringList devices;
            for (int d = 1; d <= DevicesPerGroup; ++d)
                devices << QStringLiteral("*") + prefix + QString::number(d);
            DeviceKeys.push_back(devices);
        }
        for (int d = 1; d <= DevicesPerGroup; ++d) {
            std::vector<Value> values;
            std::vector<QVariant> variants;
            for (size_t i = 0; i < WrittenCols.size(); ++i) {
                const int col = WrittenCols[i];
                if (col == IpColumn) {
                    // Shuffled addresses so a sort has work to do.
                    const QString ip = QStringLiteral("10.0.0.%1").arg((d * 97) % 254 + 1);
                    values.emplace_back(ip);
                    variants.emplace_back(ip);
                } else if (i % 3 == 0) {
                    values.emplace_back(static_cast<std::int32_t>(d * 13 + col));
                    variants.emplace_back(d * 13 + col);
                } else {
                    const QString text = QStringLiteral("value %1-%2").arg(d).arg(col);
                    values.emplace_back(text);
                    variants.emplace_back(text);
                }
            }
            Values.push_back(std::move(values));
            Variants.push_back(std::move(variants));
        }
    }
};

const Shape& TheShape()
{
    static const Shape shape;
    return shape;
}

quint32 AddressNumber(const QString& text)
{
    quint32 n = 0;
    quint32 part = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char('.')) {
            n = (n << 8) | part;
            part = 0;
        } else if (ch.isDigit()) {
            part = part * 10 + static_cast<quint32>(ch.digitValue());
        }
    }
    return (n << 8) | part;
}

int CompareAddresses(const QString& a, const QString& b)
{
    const quint32 x = AddressNumber(a);
    const quint32 y = AddressNumber(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// ---------------------------------------------------------------- builders

std::unique_ptr<Grid> BuildGrid()
{
    const Shape& s = TheShape();
    auto grid = std::make_unique<Grid>();
    for (const QString& key : s.ColKeys)
        grid->AddCol(key, key, 80, GridSortType::Value);
    grid->SetColSortType(QStringLiteral("NBIP"), GridSortType::Custom);
    for (const QString& group : s.GroupKeys)
        grid->AddRow(group, 0, false);
    // Devices arrive group after group, as a sweep finds them.
    for (int g = 0; g < GroupCount; ++g) {
        const QString& group = s.GroupKeys[g];
        const QStringList& devices = s.DeviceKeys[static_cast<size_t>(g)];
        for (int d = 0; d < DevicesPerGroup; ++d) {
            const QString& key = devices[d];
            grid->AddRow(key, group);
            const auto& values = s.Values[static_cast<size_t>(d)];
            for (size_t i = 0; i < s.WrittenCols.size(); ++i)
                grid->SetCellValue(key, s.ColKeys[s.WrittenCols[i]], values[i]);
        }
    }
    return grid;
}

class AddressItem : public QStandardItem {
public:
    using QStandardItem::QStandardItem;
    bool operator<(const QStandardItem& other) const override
    {
        return CompareAddresses(data(Qt::DisplayRole).toString(), other.data(Qt::DisplayRole).toString()) < 0;
    }
    QStandardItem* clone() const override { return new AddressItem(*this); }
};

struct ItemModel {
    QStandardItemModel Model;
    QHash<QString, QStandardItem*> RowsByKey;
    QHash<QString, int> ColsByKey;
};

std::unique_ptr<ItemModel> BuildItemModel()
{
    const Shape& s = TheShape();
    auto m = std::make_unique<ItemModel>();
    m->Model.setColumnCount(ColumnCount);
    m->Model.setHorizontalHeaderLabels(s.ColKeys);
    for (int c = 0; c < ColumnCount; ++c)
        m->ColsByKey.insert(s.ColKeys[c], c);
    for (const QString& group : s.GroupKeys) {
        auto* item = new QStandardItem(group);
        m->Model.appendRow(item);
        m->RowsByKey.insert(group, item);
    }
    for (int g = 0; g < GroupCount; ++g) {
        QStandardItem* parent = m->RowsByKey.value(s.GroupKeys[g]);
        const QStringList& devices = s.DeviceKeys[static_cast<size_t>(g)];
        for (int d = 0; d < DevicesPerGroup; ++d) {
            const QString& key = devices[d];
            auto* first = new QStandardItem();
            parent->appendRow(first);
            m->RowsByKey.insert(key, first);
            const auto& values = s.Variants[static_cast<size_t>(d)];
            for (size_t i = 0; i < s.WrittenCols.size(); ++i) {
                // Write by (row key, column key), as the grid does.
                QStandardItem* head = m->RowsByKey.value(key);
                const int col = m->ColsByKey.value(s.ColKeys[s.WrittenCols[i]]);
                QStandardItem* owner = head->parent();
                const int row = head->row();
                QStandardItem* cell = col == 0 ? head : owner->child(row, col);
                if (!cell) {
                    cell = col == IpColumn ? new AddressItem() : new QStandardItem();
                    owner->setChild(row, col, cell);
                }
                cell->setData(values[i], Qt::DisplayRole);
            }
        }
    }
    return m;
}

// ---------------------------------------------------------------- add rows and write cells

void AddWrite_Grid(benchmark::State& state)
{
    BuildGrid().reset();
    for (auto _ : state) {
        auto grid = BuildGrid();
        benchmark::DoNotOptimize(grid->RowCount());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * GroupCount * DevicesPerGroup);
}

void AddWrite_ItemModel(benchmark::State& state)
{
    BuildItemModel().reset();
    for (auto _ : state) {
        auto m = BuildItemModel();
        benchmark::DoNotOptimize(m->Model.rowCount());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * GroupCount * DevicesPerGroup);
}

// ---------------------------------------------------------------- flat lookup by key

QStringList FlatKeys(int n)
{
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys << QStringLiteral("*10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
    return keys;
}

std::vector<int> Probes(int n)
{
    std::mt19937 random(11);
    std::vector<int> probes(1024);
    for (int& p : probes)
        p = static_cast<int>(random() % static_cast<unsigned>(n));
    return probes;
}

void Lookup_Grid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList keys = FlatKeys(n);
    Grid grid;
    grid.AddCol(QStringLiteral("Key"));
    for (const QString& k : keys)
        grid.AddRow(k);
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state) {
        const int p = probes[i++ % probes.size()];
        const int index = grid.RowIndex(keys[p]);
        benchmark::DoNotOptimize(index);
    }
}

void Lookup_ItemModel(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList keys = FlatKeys(n);
    QStandardItemModel model(0, 1);
    for (const QString& k : keys)
        model.appendRow(new QStandardItem(k));
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state) {
        const int p = probes[i++ % probes.size()];
        // Keys compare ignoring case, like the grid's: MatchFixedString is case-insensitive.
        const auto found = model.findItems(keys[p], Qt::MatchFixedString, 0);
        const int index = found.isEmpty() ? 0 : found.first()->row() + 1;
        benchmark::DoNotOptimize(index);
    }
}

// The key a case-insensitive index is keyed by. It folds the way the grid's keys do: a key without
// capitals or characters beyond ASCII is its own folded form and is used as it is, with no copy;
// any other key goes through Qt's case folding.
const QString& FoldedKey(const QString& key, QString& folded)
{
    for (QChar c : key) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'A' && u <= u'Z')) {
            folded = key.toCaseFolded();
            return folded;
        }
    }
    return key;
}

void Lookup_ItemModelWithHash(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList keys = FlatKeys(n);
    QStandardItemModel model(0, 1);
    QHash<QString, QStandardItem*> byKey;
    QString folded;
    for (const QString& k : keys) {
        auto* item = new QStandardItem(k);
        model.appendRow(item);
        byKey.insert(FoldedKey(k, folded), item);
    }
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state) {
        const int p = probes[i++ % probes.size()];
        // Keys compare ignoring case, like the grid's: the index holds folded keys and every
        // lookup folds the key it is given.
        QStandardItem* item = byKey.value(FoldedKey(keys[p], folded));
        const int index = item ? item->row() + 1 : 0;
        benchmark::DoNotOptimize(index);
    }
}

// ---------------------------------------------------------------- sort one group's children

void Sort_Grid(benchmark::State& state)
{
    auto grid = BuildGrid();
    grid->SetCustomSortHandler([](int, const QString&, const QString&, const Value& a, const Value& b) {
        return CompareAddresses(a.ToText(), b.ToText());
    });
    const QString group = TheShape().GroupKeys[100];
    bool ascending = true;
    for (auto _ : state) {
        grid->SortObjectClear();
        grid->SortObjectAddItem(QStringLiteral("NBIP"),
                                ascending ? GridSortOrder::Ascending : GridSortOrder::Descending);
        grid->SortRowChildNodes(group);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * DevicesPerGroup);
}

void Sort_ItemModel(benchmark::State& state)
{
    auto m = BuildItemModel();
    QStandardItem* group = m->RowsByKey.value(TheShape().GroupKeys[100]);
    bool ascending = true;
    for (auto _ : state) {
        group->sortChildren(IpColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * DevicesPerGroup);
}

// ---------------------------------------------------------------- memory per device row

// Small blocks in use plus blocks mapped on their own (large tables such as hash spans).
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void Memory_Grid(benchmark::State& state)
{
    TheShape();
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto grid = BuildGrid();
        const size_t after = HeapInUse();
        state.counters["bytes_per_row"] = static_cast<double>(after - before) / (GroupCount * DevicesPerGroup);
    }
}

void Memory_ItemModel(benchmark::State& state)
{
    TheShape();
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto m = BuildItemModel();
        const size_t after = HeapInUse();
        state.counters["bytes_per_row"] = static_cast<double>(after - before) / (GroupCount * DevicesPerGroup);
    }
}

// ---------------------------------------------------------------- the network browser

constexpr int BrowserRows = GroupCount * DevicesPerGroup;
constexpr int ExtraIconRole = Qt::UserRole + 1;

// Image lists, discovery records and keys, built once and shared by both sides.
struct BrowserShape {
    KeyedImageList IL16{QSize(16, 16)};
    KeyedImageList IL17{QSize(9, 17)};
    QHash<QString, QIcon> Icons16; // the same pictures for the item model, by key
    QHash<QString, QIcon> Icons17;
    QStringList GroupKeys;
    std::vector<QStringList> Addresses;  // per group, in arrival order (not address order)
    std::vector<QStringList> DeviceKeys; // "*" + address
    std::vector<DiscoveryRecord> Records; // per device number within a group
    struct Facts {
        QVariant Ms, Tries, Ttl, Date, Mac, Vendor;
        QString VendorKey;
    };
    std::vector<Facts> Variants;         // the same facts for the item model

    BrowserShape()
    {
        const auto add = [](KeyedImageList& list, QHash<QString, QIcon>& icons, const QString& key, QSize size) {
            QImage picture(size, QImage::Format_ARGB32);
            picture.fill(QColor::fromHsv(static_cast<int>(qHash(key) % 360), 160, 200));
            list.Add(key, picture);
            icons.insert(key, QIcon(QPixmap::fromImage(picture)));
        };
        for (const char* key : {"Unknown16", "FadedHorzLine16", "Intel", "Cisco", "Dell"})
            add(IL16, Icons16, QString::fromLatin1(key), QSize(16, 16));
        for (const char* key : {"Blank17", "PipeElbowTop", "PipeElbowBot", "PipeStraight", "HTTPS9x17Gold",
                                "HTTPHTTPS9x17Gold", "HTTP9x17", "HTTPS9x17", "HTTPHTTPS9x17", "1-LonelyIP",
                                "3-LonelyIP", "6-LonelyIP", "5-LonelyIP", "7-LonelyIP"})
            add(IL17, Icons17, QString::fromLatin1(key), QSize(9, 17));

        for (int g = 0; g < GroupCount; ++g) {
            const QString prefix = QStringLiteral("10.1.%1.").arg(g);
            GroupKeys << prefix;
            QStringList addresses;
            QStringList keys;
            for (int d = 1; d <= DevicesPerGroup; ++d) {
                // A sweep reports hosts as they answer, not in address order.
                const QString ip = prefix + QString::number((d * 97) % 254 + 1);
                addresses << ip;
                keys << u'*' + ip;
            }
            Addresses.push_back(addresses);
            DeviceKeys.push_back(keys);
        }
        // "Nobody Inc" has no icon: that row keeps the faded line.
        const QString vendors[] = {QStringLiteral("Intel"), QStringLiteral("Cisco"), QStringLiteral("Dell"),
                                   QStringLiteral("Nobody Inc")};
        const QDateTime found(QDate(2024, 5, 14), QTime(9, 30));
        for (int d = 1; d <= DevicesPerGroup; ++d) {
            const QString mac = QStringLiteral("00-1B-21-0A-%1-%2").arg(d / 16, 2, 16, QLatin1Char('0')).arg(d % 16, 2, 16, QLatin1Char('0')).toUpper();
            const QString& vendor = vendors[d % 4];
            const QDateTime date = found.addSecs(d);
            DiscoveryRecord a;
            a.ReplyMs = std::int32_t(d % 40);
            a.ReplyTTL = std::int32_t(d % 2 ? 64 : 128);
            a.MAC = mac;
            a.FoundDate = OleDate::FromDateTime(date).value_or(OleDate());
            a.MACVendor = vendor;
            a.Tries = std::int16_t(1);
            Records.emplace_back(std::move(a));
            Variants.push_back(Facts{d % 40, 1, d % 2 ? 64 : 128, date, mac, vendor, vendor});
        }
    }
};

const BrowserShape& TheBrowserShape()
{
    static const BrowserShape shape;
    return shape;
}

// ---- our side: the browser grid and AddIP

std::unique_ptr<Grid> EmptyBrowser()
{
    const BrowserShape& s = TheBrowserShape();
    auto grid = std::make_unique<Grid>();
    NetBrowserColumns::InitNetBrowserGrid(*grid, false, {GridImagesOf(s.IL16), GridImagesOf(s.IL17), {}});
    NetBrowserSort::InstallCustomSort(*grid);
    return grid;
}

void AddDevices(Grid& grid)
{
    const BrowserShape& s = TheBrowserShape();
    for (int g = 0; g < GroupCount; ++g) {
        const QStringList& keys = s.DeviceKeys[static_cast<size_t>(g)];
        const QStringList& addresses = s.Addresses[static_cast<size_t>(g)];
        for (int d = 0; d < DevicesPerGroup; ++d)
            NetBrowserRows::AddIP(grid, keys[d], s.GroupKeys[g], addresses[d], true,
                                  s.Records[static_cast<size_t>(d)]);
    }
}

// ---- the baseline: QStandardItemModel with key indexes, doing what AddIP and the header click do

class AddressSortItem : public QStandardItem {
public:
    using QStandardItem::QStandardItem;
    bool operator<(const QStandardItem& other) const override
    {
        return StatusIcons::CompareAddresses(Value(data(Qt::DisplayRole).toString()),
                                             Value(other.data(Qt::DisplayRole).toString())) < 0;
    }
    QStandardItem* clone() const override { return new AddressSortItem(*this); }
};

struct BrowserModel {
    QStandardItemModel Model;
    QHash<QString, QStandardItem*> RowsByKey; // the row's first item
    QHash<QString, int> ColsByKey;
    int IpCol = 0;

    BrowserModel()
    {
        QStringList keys;
        for (const auto& column : NetBrowserColumns::Columns())
            keys << QString::fromUtf8(column.Key);
        Model.setColumnCount(static_cast<int>(keys.size()));
        Model.setHorizontalHeaderLabels(keys);
        for (int c = 0; c < keys.size(); ++c)
            ColsByKey.insert(keys[c], c);
        IpCol = ColsByKey.value(QStringLiteral("NBIP"));
    }
    // The cell (row key, column key), made when missing.
    QStandardItem* Cell(const QString& rowKey, const QString& colKey)
    {
        QStandardItem* head = RowsByKey.value(rowKey);
        if (!head)
            return nullptr;
        const int col = ColsByKey.value(colKey, -1);
        if (col <= 0)
            return col == 0 ? head : nullptr;
        QStandardItem* owner = head->parent() ? head->parent() : Model.invisibleRootItem();
        QStandardItem* cell = owner->child(head->row(), col);
        if (!cell) {
            cell = col == IpCol ? new AddressSortItem() : new QStandardItem();
            owner->setChild(head->row(), col, cell);
        }
        return cell;
    }
    void Set(const QString& rowKey, const QString& colKey, const QVariant& value, int role = Qt::DisplayRole)
    {
        if (QStandardItem* cell = Cell(rowKey, colKey))
            cell->setData(value, role);
    }
};

void AddIPItemModel(BrowserModel& m, const QString& key, const QString& parentKey, const QString& target,
                    const BrowserShape::Facts& facts)
{
    const BrowserShape& s = TheBrowserShape();
    static const QString name = QStringLiteral("MachineNameNB");
    QStandardItem* group = m.RowsByKey.value(parentKey);
    if (!group) {
        group = new QStandardItem(parentKey + u'x');
        m.Model.appendRow(group);
        m.RowsByKey.insert(parentKey, group);
    }
    if (!m.RowsByKey.contains(key)) {
        auto* head = new QStandardItem();
        group->appendRow(head);
        m.RowsByKey.insert(key, head);
        head->setData(s.Icons16.value(QStringLiteral("Unknown16")), Qt::DecorationRole);
        head->setData(s.Icons16.value(QStringLiteral("Unknown16")), ExtraIconRole);
    }
    if (m.Cell(key, name)->data(Qt::DisplayRole).toString().isEmpty())
        m.Set(key, name, target);
    m.Set(key, QStringLiteral("NBStat"), QStringLiteral("*"));
    m.Set(key, QStringLiteral("NBIP"), target);
    m.Set(key, QStringLiteral("NBPingMS"), facts.Ms);
    m.Set(key, QStringLiteral("NBPingAttempts"), facts.Tries);
    m.Set(key, QStringLiteral("NBPingTTL"), facts.Ttl);
    m.Set(key, QStringLiteral("NBPingDateTime"), facts.Date);
    m.Set(key, QStringLiteral("NBMac"), facts.Mac);
    m.Set(key, QStringLiteral("NBMacVend"), facts.Vendor);
    m.Set(key, QStringLiteral("NBBrand"), facts.Vendor);
    m.Set(key, QStringLiteral("NBBrand"), s.Icons16.value(QStringLiteral("FadedHorzLine16")), Qt::DecorationRole);
    const auto brand = s.Icons16.constFind(facts.VendorKey);
    if (brand != s.Icons16.constEnd())
        m.Set(key, QStringLiteral("NBBrand"), *brand, Qt::DecorationRole);
    const int devices = group->rowCount();
    const int unpingable = m.Cell(parentKey, QStringLiteral("NBOn"))->data(Qt::DisplayRole).toInt();
    group->setData(GroupCaptions::GroupCaption(parentKey, devices, unpingable), Qt::DisplayRole);
    m.Set(key, QStringLiteral("NBScanStat"), QStringLiteral("Queued to scan"));
    m.Set(key, name, QBrush(QColor(75, 115, 180)), Qt::ForegroundRole);
}

void AddDevicesItemModel(BrowserModel& m)
{
    const BrowserShape& s = TheBrowserShape();
    for (int g = 0; g < GroupCount; ++g) {
        const QStringList& keys = s.DeviceKeys[static_cast<size_t>(g)];
        const QStringList& addresses = s.Addresses[static_cast<size_t>(g)];
        for (int d = 0; d < DevicesPerGroup; ++d)
            AddIPItemModel(m, keys[d], s.GroupKeys[g], addresses[d], s.Variants[static_cast<size_t>(d)]);
    }
}

// Sorts every group's devices by address and redraws their address icons, as the header click does.
void HeaderSortItemModel(BrowserModel& m, Qt::SortOrder order)
{
    const BrowserShape& s = TheBrowserShape();
    QStandardItem* root = m.Model.invisibleRootItem();
    for (int g = 0; g < root->rowCount(); ++g) {
        QStandardItem* group = root->child(g, 0);
        if (!group->hasChildren())
            continue;
        group->sortChildren(m.IpCol, order);
        QStringList addresses;
        addresses.reserve(group->rowCount());
        for (int r = 0; r < group->rowCount(); ++r)
            addresses << group->child(r, m.IpCol)->data(Qt::DisplayRole).toString();
        const std::vector<QString> icons = AddressPipes::IPPipes(addresses, true);
        for (size_t r = 0; r < icons.size(); ++r)
            group->child(static_cast<int>(r), m.IpCol)->setData(s.Icons17.value(icons[r]), Qt::DecorationRole);
    }
}

// ---- the benchmarks

void Browser_AddIP_Grid(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = EmptyBrowser();
        state.ResumeTiming();
        AddDevices(*grid);
        benchmark::DoNotOptimize(grid->RowCount());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BrowserRows);
}

void Browser_AddIP_ItemModel(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<BrowserModel>();
        state.ResumeTiming();
        AddDevicesItemModel(*m);
        benchmark::DoNotOptimize(m->Model.rowCount());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BrowserRows);
}

// Each iteration is one header click; they alternate ascending and descending, so every one moves
// every device row.
void Browser_HeaderSort_Grid(benchmark::State& state)
{
    auto grid = EmptyBrowser();
    AddDevices(*grid);
    const int ipCol = grid->ColIndex(QStringLiteral("NBIP"));
    bool sortInProgress = false;
    for (auto _ : state)
        NetBrowserSort::ColHeaderClick(*grid, ipCol, sortInProgress);
    state.SetItemsProcessed(state.iterations() * BrowserRows);
}

void Browser_HeaderSort_ItemModel(benchmark::State& state)
{
    auto m = std::make_unique<BrowserModel>();
    AddDevicesItemModel(*m);
    bool ascending = true;
    for (auto _ : state) {
        HeaderSortItemModel(*m, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * BrowserRows);
}

void Browser_Memory_Grid(benchmark::State& state)
{
    for (auto _ : state) {
        auto grid = EmptyBrowser();
        const size_t before = HeapInUse();
        AddDevices(*grid);
        const size_t after = HeapInUse();
        state.counters["bytes_per_row"] = static_cast<double>(after - before) / BrowserRows;
    }
}

void Browser_Memory_ItemModel(benchmark::State& state)
{
    for (auto _ : state) {
        auto m = std::make_unique<BrowserModel>();
        const size_t before = HeapInUse();
        AddDevicesItemModel(*m);
        const size_t after = HeapInUse();
        state.counters["bytes_per_row"] = static_cast<double>(after - before) / BrowserRows;
    }
}

// Keeps each run's figures for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate)
                continue;
            // The machine may be busy with other work: the figure is the CPU time of the fastest
            // repetition, which waiting for a processor does not inflate.
            const std::string name = run.benchmark_name();
            const double t = run.GetAdjustedCPUTime();
            if (!Times.count(name) || t < Times[name])
                Times[name] = t;
            const auto bytes = run.counters.find("bytes_per_row");
            if (bytes != run.counters.end())
                Bytes[name] = bytes->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& prefix) const
    {
        for (const auto& [name, t] : Times)
            if (name.rfind(prefix, 0) == 0)
                return t;
        return 0;
    }
    double Memory(const std::string& prefix) const
    {
        for (const auto& [name, b] : Bytes)
            if (name.rfind(prefix, 0) == 0)
                return b;
        return 0;
    }
    std::map<std::string, double> Times;
    std::map<std::string, double> Bytes;
};

double Ratio(double baseline, double ours) { return ours > 0 ? baseline / ours : 0; }

} // namespace

BENCHMARK(AddWrite_Grid)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(AddWrite_ItemModel)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(Lookup_Grid)->Arg(6500)->Arg(65000)->Repetitions(5);
BENCHMARK(Lookup_ItemModel)->Arg(6500)->Arg(65000)->Repetitions(3);
BENCHMARK(Lookup_ItemModelWithHash)->Arg(6500)->Arg(65000)->Repetitions(5);
BENCHMARK(Sort_Grid)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(Sort_ItemModel)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(Memory_Grid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Memory_ItemModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Browser_AddIP_Grid)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(Browser_AddIP_ItemModel)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(Browser_HeaderSort_Grid)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK(Browser_HeaderSort_ItemModel)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);
BENCHMARK(Browser_Memory_Grid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Browser_Memory_ItemModel)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const char* size : {"6500", "65000"}) {
        const std::string arg = std::string("/") + size;
        std::printf("lookup %s rows: grid %.1f ns, item model findItems %.1f ns, item model + QHash %.1f ns\n", size,
                    reporter.Time("Lookup_Grid" + arg), reporter.Time("Lookup_ItemModel" + arg),
                    reporter.Time("Lookup_ItemModelWithHash" + arg));
    }
    std::printf("memory per device row: grid %.0f bytes, item model %.0f bytes\n", reporter.Memory("Memory_Grid"),
                reporter.Memory("Memory_ItemModel"));
    std::printf("ratio lookup_vs_hash_indexed_item_model %.2f\n",
                Ratio(reporter.Time("Lookup_ItemModelWithHash/65000"), reporter.Time("Lookup_Grid/65000")));
    std::printf("ratio add_write %.2f\n", Ratio(reporter.Time("AddWrite_ItemModel"), reporter.Time("AddWrite_Grid")));
    std::printf("ratio lookup %.2f\n",
                Ratio(reporter.Time("Lookup_ItemModel/65000"), reporter.Time("Lookup_Grid/65000")));
    std::printf("ratio sort %.2f\n", Ratio(reporter.Time("Sort_ItemModel"), reporter.Time("Sort_Grid")));
    std::printf("ratio memory %.2f\n", Ratio(reporter.Memory("Memory_ItemModel"), reporter.Memory("Memory_Grid")));

    // The browser figures are in milliseconds for all 65,024 device rows.
    const double perRow = 1e6 / BrowserRows;
    std::printf("browser AddIP per device row: grid %.0f ns, item model %.0f ns\n",
                reporter.Time("Browser_AddIP_Grid") * perRow, reporter.Time("Browser_AddIP_ItemModel") * perRow);
    std::printf("browser header click on NBIP (256 groups sorted, icons redrawn): grid %.1f ms, item model %.1f ms\n",
                reporter.Time("Browser_HeaderSort_Grid"), reporter.Time("Browser_HeaderSort_ItemModel"));
    std::printf("browser memory per device row: grid %.0f bytes, item model %.0f bytes\n",
                reporter.Memory("Browser_Memory_Grid"), reporter.Memory("Browser_Memory_ItemModel"));
    std::printf("ratio browser_addip %.2f\n",
                Ratio(reporter.Time("Browser_AddIP_ItemModel"), reporter.Time("Browser_AddIP_Grid")));
    std::printf("ratio browser_header_sort %.2f\n",
                Ratio(reporter.Time("Browser_HeaderSort_ItemModel"), reporter.Time("Browser_HeaderSort_Grid")));
    std::printf("ratio browser_memory %.2f\n",
                Ratio(reporter.Memory("Browser_Memory_ItemModel"), reporter.Memory("Browser_Memory_Grid")));
    return 0;
}
