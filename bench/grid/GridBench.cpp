// The grid model against QStandardItemModel doing the same work on the network browser's shape:
// 256 /24 groups of 254 device rows, 87 columns, about 30 cells written per device row by
// (row key, column key). Both sides get the same prebuilt keys and cell values, so string payloads
// are shared and the figures compare the containers.
//
// QStandardItemModel has no keys of its own; its side keeps a QHash from row key to the row's first
// item and from column key to column, which is what a program built on it would do. For the flat
// lookup its own search (findItems) is measured, and the hash-indexed form is printed as well.
//
// The output ends with "ratio <figure> <baseline cost / our cost>"; above 1 means the grid is better.
// Times are CPU times (the fastest of the repetitions); memory is the heap growth while building.
// Freed memory is kept in the process (no trimming, no separate mappings) and each side builds its
// model once before timing, so both measure their own work rather than the kernel handing out
// fresh pages, which on a busy machine costs more than the work itself.

#include "platform/grid/Grid.h"

#include <QGuiApplication>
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

void Lookup_ItemModelWithHash(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList keys = FlatKeys(n);
    QStandardItemModel model(0, 1);
    QHash<QString, QStandardItem*> byKey;
    for (const QString& k : keys) {
        auto* item = new QStandardItem(k);
        model.appendRow(item);
        byKey.insert(k, item);
    }
    const auto probes = Probes(n);
    size_t i = 0;
    for (auto _ : state) {
        const int p = probes[i++ % probes.size()];
        QStandardItem* item = byKey.value(keys[p]);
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
    return 0;
}
