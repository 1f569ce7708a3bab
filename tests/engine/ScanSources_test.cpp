/*
 * Checks ScanSources, which turns an address into a network group: a tree of seven rows in its own
 * grid, the network row and its caption rows, and one group row in the NetBrowser it is given.
 * Tests cover which addresses are taken, the cap on networks one device may add, and how the
 * folder icon and the column widths follow expanding, resizing and batching. They also cover the
 * status shown at a run's end and the per-group counts written as captions. ScanSourcesTest loads
 * plain pictures into a KeyedImageList shared by both grids, so icon positions can be compared by
 * name. The count tests at the end use their own Tree fixture without icons.
 */
#include "browser/NetBrowser.h"
#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"
#include "platform/imagelist/KeyedImageList.h"
#include "support/PlainPictures.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ScanSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every icon name the grids may ask for gets a plain picture before either grid is set up,
        // so Position finds each one.
        AddPlainPictures(Icons, {"Ethernet16", "FolderClosed16", "FolderOpen16", "StartIP16", "EndIP16", "Broom16",
                                 "Radar16", "Ruby16", "UserOnline16", "UserOffline16"});
        Owner.InitGrid();
        Owner.ViewModel().SetImageList(ScanSources::IconList16, GridImagesOf(Icons));
        Browser.AddCol(u"MachineNameNB"_qs);
        Browser.AddCol(u"NBScanStat"_qs);
        Browser.SetImageList(ScanSources::IconList16, GridImagesOf(Icons));
    }
    QString Text(const Grid& g, const QString& row, const QString& col) { return g.CellText(row, col).value_or(u"<none>"_qs); }

    KeyedImageList Icons{QSize(16, 16)};
    NetBrowser BrowserRows;
    // Members are set up in the order they are declared, so BrowserRows exists before the Browser
    // reference and before Owner takes it, and Owner exists before Sources refers to its grid.
    Grid& Browser = BrowserRows.ViewModel();
    ScanSources Owner{BrowserRows};
    const Grid& Sources = Owner.ViewModel();
};

} // namespace

TEST_F(ScanSourcesTest, AnAddressBecomesItsNetworksTreeAndBrowserGroup)
{
    Owner.AddScanSource(u"192.168.1.77"_qs, u"Imported"_qs);
    const QString p = u"192.168.1."_qs;
    // One address yields seven source rows: the network row followed by its caption rows.
    ASSERT_EQ(Sources.RowCount(), 7);
    EXPECT_EQ(Sources.RowIndex(p), 1);
    EXPECT_FALSE(Sources.RowExpanded(p));
    EXPECT_TRUE(Sources.RowHasChildren(p));
    EXPECT_EQ(Text(Sources, p, u"TreeColSG"_qs), u"192.168.1.x");
    EXPECT_EQ(Sources.CellFontFlags(p, u"TreeColSG"_qs), GridFontBold);
    EXPECT_EQ(Sources.CellIcon(p, u"TreeColSG"_qs), Icons.Position(u"Ethernet16"_qs));
    EXPECT_EQ(Sources.CellExtraIcon(p, u"TreeColSG"_qs), Icons.Position(u"FolderClosed16"_qs));
    EXPECT_EQ(Text(Sources, p + u"SGStartIP"_qs, u"Column2SG"_qs), u"192.168.1.1");
    EXPECT_EQ(Text(Sources, p + u"SGEndIP"_qs, u"Column2SG"_qs), u"192.168.1.254");
    EXPECT_EQ(Text(Sources, p + u"SGEndIP"_qs, u"StatusSG"_qs), u"(Total: 254)");
    EXPECT_EQ(Text(Sources, p + u"SGThreads"_qs, u"Column2SG"_qs), u"0");
    EXPECT_EQ(Text(Sources, p + u"SGPingSweep"_qs, u"TreeColSG"_qs), u"Ping Discovery");
    // The caption rows hang under the network row, index 1.
    EXPECT_EQ(Sources.RowParent(p + u"SGThreads"_qs), 1);

    ASSERT_EQ(Browser.RowCount(), 1);
    EXPECT_EQ(BrowserRows.DeviceCount(), 0) << "a group row is no device";
    EXPECT_FALSE(Browser.RowExpanded(p));
    EXPECT_TRUE(Browser.RowHasChildren(p)); // the expander shows before any device row exists
    EXPECT_EQ(Text(Browser, p, u"MachineNameNB"_qs), u"192.168.1.x");
    // The status passed to AddScanSource lands in the browser group row's NBScanStat, in bold.
    EXPECT_EQ(Text(Browser, p, u"NBScanStat"_qs), u"Imported");
    EXPECT_EQ(Browser.CellFontFlags(p, u"NBScanStat"_qs), GridFontBold);
}

// The run's end reaches only the networks still waiting for their turn; one whose sweep started,
// one that finished probes and one that completed keep what they say.
TEST_F(ScanSourcesTest, TheRunsEndReachesOnlyNetworksStillQueued)
{
    // Each network is left in a different state before EndQueuedGroups. The one only queued takes
    // the end text, and the one whose sweep started keeps its blank caption. The one that finished
    // a probe keeps its progress of 1 of 254 hosts, and the finished one keeps its own status.
    const struct {
        const char* Network;
        std::function<void(ScanSources&, const QString&)> Show;
        const char* After;
    } cases[] = {
        {"192.168.1.", [](ScanSources& s, const QString& g) { s.ShowGroupQueued(g); }, "Scan Aborted"},
        {"192.168.2.", [](ScanSources& s, const QString& g) { s.ShowGroupQueued(g); s.ShowSweepStarting(g); }, ""},
        {"192.168.3.", [](ScanSources& s, const QString& g) { s.ShowGroupQueued(g); s.ProbeDone(g); }, "1 of 254"},
        {"192.168.4.", [](ScanSources& s, const QString& g) { s.ShowGroupStatus(g, u"Done in 2 sec"_qs); },
         "Done in 2 sec"},
    };
    for (const auto& c : cases) {
        const QString network = QString::fromLatin1(c.Network);
        // The network's first host is enough to create its tree.
        Owner.AddScanSource(network + u'1', QString());
        c.Show(Owner, network);
    }
    // The end text goes only to networks whose caption still shows them queued.
    Owner.EndQueuedGroups(u"Scan Aborted"_qs);
    for (const auto& c : cases)
        EXPECT_EQ(Text(Sources, QString::fromLatin1(c.Network), ScanSources::Column2SG).toStdString(), c.After)
            << c.Network;
}

TEST_F(ScanSourcesTest, WhatIsIgnored)
{
    struct Case {
        const char16_t* Address;
        int SourceRows;
    };
    const Case cases[] = {
        {u"127.0.0.1", 0},  // our own loopback network
        {u"not.an.address", 0},
        {u"", 0},
        {u"127.1.2.3", 7},  // other loopback networks are accepted
        {u"127.1.2.99", 7}, // a second address of a known network changes nothing
    };
    for (const Case& c : cases) {
        Owner.AddScanSource(QString::fromUtf16(c.Address), u"User-added range"_qs);
        EXPECT_EQ(Sources.RowCount(), c.SourceRows) << QString::fromUtf16(c.Address).toStdString();
    }
    // The refused addresses made no browser row either; only 127.1.2. has one.
    EXPECT_EQ(Browser.RowCount(), 1) << "one group row";
}

TEST_F(ScanSourcesTest, AnExistingBrowserGroupKeepsItsStatusAndCount)
{
    // A browser row made before the source keeps its empty status, since AddScanSource does not
    // overwrite it with "Expand to Scan".
    Browser.AddRow(u"10.0.0."_qs);
    Owner.AddScanSource(u"10.0.0.5"_qs, u"Expand to Scan"_qs);
    EXPECT_EQ(Sources.RowCount(), 7);
    EXPECT_EQ(Browser.RowCount(), 1) << "no second group row";
    EXPECT_EQ(Text(Browser, u"10.0.0."_qs, u"NBScanStat"_qs), u"");
    Owner.AddScanSource(u"10.0.1.5"_qs, QString());
    EXPECT_EQ(Text(Browser, u"10.0.1."_qs, u"NBScanStat"_qs), u""); // an empty status writes nothing
}

TEST_F(ScanSourcesTest, DevicesMayOnlyAddPrivateAndLinkLocalNetworks)
{
    struct Case {
        const char16_t* Address;
        bool Accepted;
    };
    // Only the private ranges 10/8, 172.16/12 and 192.168/16 and link-local 169.254/16 are taken,
    // checked at their edges. Public, loopback, multicast, broadcast and zero addresses are
    // refused. So are malformed, hex, leading-zero and padded forms, and an empty string.
    const Case cases[] = {
        {u"10.1.2.3", true},       {u"172.16.0.1", true},   {u"172.31.255.254", true}, {u"192.168.7.1", true},
        {u"169.254.10.20", true},  {u"8.8.8.8", false},     {u"172.32.0.1", false},    {u"127.0.1.1", false},
        {u"224.0.0.251", false},   {u"255.255.255.255", false}, {u"0.0.0.0", false},   {u"10.0.256", false},
        {u"0x0A.1.2.3", false},    {u"010.1.2.3", false},   {u"10.1.2.3 ", false},     {u"", false},
        {u"10.1.2.3\n", false},   {u"169.255.0.1", false}, {u"192.168.1.256", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanSources::IsAutoDetectableAddress(QString::fromUtf16(c.Address)), c.Accepted)
            << QString::fromUtf16(c.Address).toStdString();

    Owner.AddAutoDetectedGroups(Value(), u"x"_qs); // not an array
    Owner.AddAutoDetectedGroups(Value(ValueArray()), u"x"_qs); // never sized
    EXPECT_EQ(Sources.RowCount(), 0);
    ValueArray list = ValueArray::Sized(0, 3);
    list.Items = {Value(u""_qs), Value(u"8.8.8.8"_qs), Value(u"192.168.50.2"_qs), Value(u"10.9.9.9"_qs)};
    Owner.AddAutoDetectedGroups(Value(list), u"Auto-detected from 192.168.1.5"_qs);
    // The empty and public entries are skipped; 192.168.50. becomes the first network at row 1,
    // and its seven rows push 10.9.9. to row 8.
    EXPECT_EQ(Sources.RowIndex(u"192.168.50."_qs), 1);
    EXPECT_EQ(Sources.RowIndex(u"10.9.9."_qs), 8);
    EXPECT_EQ(Sources.RowIndex(u"8.8.8."_qs), 0);
    // The status text given is written into each new browser group row.
    EXPECT_EQ(Text(Browser, u"10.9.9."_qs, u"NBScanStat"_qs), u"Auto-detected from 192.168.1.5");
}

// One device's word adds only a few networks: a host that reports a long list of addresses (a
// router with many interfaces, or one that lies) cannot queue up the whole private address space.
TEST_F(ScanSourcesTest, OneDeviceAddsAtMostAFewNewNetworks)
{
    Owner.AddScanSource(u"192.168.1.5"_qs, QString());
    const int before = Sources.RowCount();
    // One network's tree is seven rows, so the rows added divided by this give the number of new
    // networks.
    const int perNetwork = before; // the first network's tree
    ValueArray list = ValueArray::Sized(0, 12);
    list.Items[0] = Value(u"192.168.1.5"_qs); // its own network, known already
    for (int i = 1; i <= 10; ++i)
        list.Items[std::size_t(i)] = Value(u"10.20.%1.1"_qs.arg(i));
    list.Items[11] = Value(u"10.20.1.9"_qs); // a network it named before, no new one
    Owner.AddAutoDetectedGroups(Value(list), u"Auto-detected from 192.168.1.5"_qs);
    // The known network and the repeat of 10.20.1. add nothing, so the count is limited only by
    // the cap.
    const int added = (Sources.RowCount() - before) / perNetwork;
    EXPECT_EQ(added, ScanSources::MaxAutoDetectedNetworks);
    // Networks are taken in list order: those from 10.20.1. up to the cap exist, and the rest were
    // never added.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Sources.RowIndex(u"10.20.%1."_qs.arg(i)) > 0, i <= ScanSources::MaxAutoDetectedNetworks) << i;

    // The bound is per device: the next one adds its own few.
    ValueArray next = ValueArray::Sized(0, 1);
    // The empty second entry is skipped, and 172.16.9. still gets in because the cap counts per
    // device.
    next.Items = {Value(u"172.16.9.1"_qs), Value(QString())};
    Owner.AddAutoDetectedGroups(Value(next), u"Auto-detected from 192.168.1.6"_qs);
    EXPECT_GT(Sources.RowIndex(u"172.16.9."_qs), 0);
}

TEST_F(ScanSourcesTest, ExpandingSwitchesTheFolderIcon)
{
    Owner.AddScanSource(u"192.168.1.77"_qs, QString());
    // AfterRowCollapseExpand takes the row index, 1 for the network row, and whether that row is
    // now open.
    Owner.AfterRowCollapseExpand(1, true);
    EXPECT_EQ(Sources.CellExtraIcon(1, u"TreeColSG"_qs), Icons.Position(u"FolderOpen16"_qs));
    Owner.AfterRowCollapseExpand(1, false);
    EXPECT_EQ(Sources.CellExtraIcon(1, u"TreeColSG"_qs), Icons.Position(u"FolderClosed16"_qs));
}

TEST_F(ScanSourcesTest, TheLastColumnFillsWhatTheViewLeaves)
{
    Owner.AddScanSource(u"192.168.1.77"_qs, QString());
    const QString total = u"192.168.1.SGEndIP"_qs;
    const auto width = [this](const char16_t* col) { return Sources.ColWidth(QString::fromUtf16(col)); };
    // Expanding refits the first two columns; the view below is wide enough for "(Total: 254)".
    Owner.AfterRowCollapseExpand(1, true, 1000);
    const int fitted = width(u"TreeColSG") + width(u"Column2SG");
    const int needed = Sources.MeasureCell(total, u"StatusSG"_qs);
    ASSERT_GT(needed, 0);

    struct Case {
        int ViewWidth;
        int StatusWidth;
        int AfterGrowing; // the pane 20 pixels wider
    };
    // StatusSG gets the view's width less the two fitted columns, but never less than 0. With
    // fitted - 10 the result of -10 clamps to 0, and a pane 20 pixels wider then gives 10.
    const Case cases[] = {
        {fitted + needed + 40, needed + 40, needed + 60}, // the status column takes the rest
        {fitted + needed, needed, needed + 20},           // just enough for the total
        {fitted + 10, 10, 30},                            // a narrow pane cuts the text
        {fitted - 10, 0, 10},                             // never below its minimum width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ViewWidth);
        Owner.AfterRowCollapseExpand(1, true, c.ViewWidth);
        // Each refit on expanding gives the first two columns the same width; only the status
        // column follows the view.
        EXPECT_EQ(width(u"TreeColSG") + width(u"Column2SG"), fitted);
        EXPECT_EQ(width(u"StatusSG"), c.StatusWidth);
        Owner.FillLastColumn(c.ViewWidth + 20);
        EXPECT_EQ(width(u"StatusSG"), c.AfterGrowing);
    }

    // No view yet: the widths stay as they are.
    Owner.FillLastColumn(400);
    const int before = width(u"StatusSG");
    // A width of 0 stands for no view and changes nothing, and the collapse that follows keeps the
    // width 400 left.
    Owner.FillLastColumn(0);
    Owner.AfterRowCollapseExpand(1, false);
    EXPECT_EQ(width(u"StatusSG"), before);
}

TEST_F(ScanSourcesTest, SizingTheCaptionColumnResizesTheLastOne)
{
    Owner.AddScanSource(u"192.168.1.77"_qs, QString());
    const int value = Sources.ColWidth(u"Column2SG"_qs);
    const int status = Sources.ColWidth(u"StatusSG"_qs);
    // The view reports the new width before the grid has it.
    Owner.ColWidthChanging(1, 150, 500);
    // Column 1 is the caption column: the last column takes the view's 500 less the new 150 and
    // the value column's width.
    EXPECT_EQ(Sources.ColWidth(u"StatusSG"_qs), 500 - 150 - value);
    // Sizing the value column leaves the last one alone.
    Owner.ColWidthChanging(2, 60, 300);
    EXPECT_EQ(Sources.ColWidth(u"StatusSG"_qs), 500 - 150 - value);
    // The old width differed, so the check above shows a real change.
    EXPECT_NE(status, 500 - 150 - value);
}

// A long list costs what its networks cost: the columns are fitted to the whole tree once per
// batch, not once per network, and end as wide as fitting after every network leaves them.
TEST_F(ScanSourcesTest, ABatchFitsTheColumnsOnce)
{
    QStringList list;
    for (int i = 0; i < 300; ++i)
        list << u"10.%1.%2.1"_qs.arg(i / 10).arg(i % 10 * 25);
    ValueArray detected = ValueArray::Sized(0, 5);
    // Five private entries and one public one, which is skipped.
    detected.Items = {Value(list[0]), Value(u"8.8.8.8"_qs), Value(list[1]), Value(list[2]), Value(list[3]), Value(list[4])};
    const auto singly = [&](ScanSources& s) {
        for (const QString& address : list)
            s.AddScanSource(address, u"Imported"_qs);
    };
    struct Case {
        const char* Name;
        std::function<void(ScanSources&)> Add;
        int Fits;
    };
    // ColumnFits counts how often the columns were fitted: once for a list or a batch, nested
    // batches included, once for each network added alone, and never for an empty batch. The
    // known-network case owes its 300 to the single adds, since the list of known networks adds
    // none.
    const Case cases[] = {
        {"a list", [&](ScanSources& s) { s.AddScanSources(list, u"Imported"_qs); }, 1},
        {"networks added one by one in a batch", [&](ScanSources& s) { s.BeginBatch(); singly(s); s.EndBatch(); }, 1},
        {"nested batches", [&](ScanSources& s) { s.BeginBatch(); s.AddScanSources(list, QString()); s.EndBatch(); }, 1},
        {"a list of known networks", [&](ScanSources& s) { singly(s); s.AddScanSources(list, QString()); }, 300},
        {"an empty batch", [](ScanSources& s) { s.BeginBatch(); s.EndBatch(); }, 0},
        {"auto-detected networks", [&](ScanSources& s) { s.AddAutoDetectedGroups(Value(detected), QString()); }, 1},
        {"networks on their own", singly, 300},
    };
    NetBrowser oneByOneRows;
    // Fitted after every single network, this one gives the widths each full case must match.
    ScanSources oneByOne{oneByOneRows};
    oneByOne.InitGrid();
    singly(oneByOne);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        NetBrowser rows;
        ScanSources s{rows};
        s.InitGrid();
        c.Add(s);
        EXPECT_EQ(s.ColumnFits(), c.Fits);
        EXPECT_FALSE(s.InBatch());
        // Cases that added fewer networks, such as the empty batch or the auto-detected list, are
        // not compared.
        if (s.Groups().size() == list.size()) {
            for (const QString* col : {&ScanSources::TreeColSG, &ScanSources::Column2SG})
                EXPECT_EQ(s.ViewModel().ColWidth(*col), oneByOne.ViewModel().ColWidth(*col));
        }
    }
}

// ---- The counts ----

namespace {

// The same count cases as for ScanSourceCounts, run here through ScanSources itself.
const QString G = QStringLiteral("192.168.1.");

// This Tree owns its browser for its whole life, and its group row and caption rows come from
// InitGrid and one AddScanSource.
struct Tree {
    NetBrowser Browser;
    ScanSources Counts{Browser};
    const Grid& Sources = Counts.ViewModel();
    Tree()
    {
        Counts.InitGrid();
        Browser.ViewModel().AddCol(QStringLiteral("MachineNameNB"));
        Browser.ViewModel().AddCol(QStringLiteral("NBScanStat"));
        Counts.AddScanSource(G + u'1', QString());
    }
    QString Text(const QString& row, const QString& col) const
    {
        return Sources.CellText(G + row, col).value_or(QStringLiteral("<none>"));
    }
};

} // namespace

// The captions come from the counts the owner holds: what the tree shows is never read back.
TEST(ScanSourcesCounts, CaptionsAreBuiltFromTheHeldCounts)
{
    // References to the static names keep the case table short.
    const QString& Column2SG = ScanSources::Column2SG;
    const QString& SGPingSweep = ScanSources::SGPingSweep;
    const QString& SGScanStat = ScanSources::SGScanStat;
    const QString& SGStealthCnt = ScanSources::SGStealthCnt;
    const QString& SGThreads = ScanSources::SGThreads;
    const QString& StatusSG = ScanSources::StatusSG;
    struct Case {
        const char* Name;
        std::function<void(ScanSources&)> Steps;
        const QString& Row;
        const QString& Col;
        const char* Shown;
    };
    // The expected captions match the ScanSourceCounts cases above; 4 silent hosts replaced by 7,
    // then 1 more, read "8 Unpingable".
    const Case cases[] = {
        {"nothing counted shows nothing", [](ScanSources&) {}, SGScanStat, StatusSG, ""},
        {"swept hosts add up", [](ScanSources& c) { c.AddSwept(G, 2, true); c.AddSwept(G, 1, true); },
         SGPingSweep, Column2SG, "3 Pingable"},
        {"silent hosts are counted apart",
         [](ScanSources& c) { c.AddSwept(G, 2, true); c.AddSwept(G, 1, false); }, SGPingSweep, StatusSG,
         "1 Unpingable"},
        {"the scanner's silent count replaces the count",
         [](ScanSources& c) { c.AddSwept(G, 4, false); c.SetSweptSilent(G, 7); c.AddSwept(G, 1, false); },
         SGPingSweep, StatusSG, "8 Unpingable"},
        {"a new sweep starts over", [](ScanSources& c) { c.AddSwept(G, 5, true); c.ClearSwept(G); c.AddSwept(G, 1, true); },
         SGPingSweep, Column2SG, "1 Pingable"},
        {"a cleared count shows nothing", [](ScanSources& c) { c.AddSwept(G, 5, true); c.ClearSwept(G); },
         SGPingSweep, Column2SG, ""},
        {"probes start and end", [](ScanSources& c) { c.ProbeStarted(G, false); c.ProbeStarted(G, false); c.ProbeEnded(G, false); },
         SGScanStat, StatusSG, "1 Detecting"},
        {"an end never goes below 0",
         [](ScanSources& c) { c.ProbeStarted(G, false); c.ProbeEnded(G, false); c.ProbeEnded(G, false); },
         SGScanStat, StatusSG, "0 Detecting"},
        {"an end before any start shows nothing", [](ScanSources& c) { c.ProbeEnded(G, true); }, SGScanStat,
         Column2SG, ""},
        {"pingable probes are counted apart",
         [](ScanSources& c) { c.ProbeStarted(G, true); c.ProbeStarted(G, false); }, SGScanStat, Column2SG,
         "1 Pingable"},
        {"the end of a group's probes starts over",
         [](ScanSources& c) { c.ProbeStarted(G, true); c.ClearProbing(G); c.ProbeStarted(G, true); }, SGScanStat,
         Column2SG, "1 Pingable"},
        {"hidden devices show their count", [](ScanSources& c) { c.SetHidden(G, 2); }, SGStealthCnt, Column2SG,
         "2 found"},
        {"a group without hidden devices shows nothing", [](ScanSources& c) { c.SetHidden(G, 0); }, SGStealthCnt,
         Column2SG, ""},
        {"a count that falls to 0 shows it", [](ScanSources& c) { c.SetHidden(G, 2); c.SetHidden(G, 0); },
         SGStealthCnt, Column2SG, "0 found"},
        {"a refreshed group shows nothing until a device is hidden",
         [](ScanSources& c) { c.SetHidden(G, 2); c.ClearHidden(G); c.SetHidden(G, 0); }, SGStealthCnt, Column2SG,
         ""},
        {"a refreshed group counts again",
         [](ScanSources& c) { c.SetHidden(G, 2); c.ClearHidden(G); c.SetHidden(G, 2); }, SGStealthCnt, Column2SG,
         "2 found"},
        {"no thread taken shows the tree's 0", [](ScanSources&) {}, SGThreads, Column2SG, "0"},
        {"threads are taken and given back",
         [](ScanSources& c) { c.ThreadStarted(G); c.ThreadStarted(G); c.ThreadEnded(G); }, SGThreads, Column2SG,
         "1"},
        {"a requeued probe gives its thread back", [](ScanSources& c) { c.ThreadStarted(G); c.ThreadRequeued(G); },
         SGThreads, Column2SG, "0"},
        {"the group's last thread clears its probe counts",
         [](ScanSources& c) { c.ProbeStarted(G, true); c.ThreadStarted(G); c.ThreadEnded(G); }, SGScanStat,
         Column2SG, ""},
        {"a thread given back twice rests at 0",
         [](ScanSources& c) { c.ThreadStarted(G); c.ThreadEnded(G); c.ThreadEnded(G); }, SGThreads, Column2SG,
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Tree t;
        // Each case starts from a fresh Tree, so counts from one case never reach the next.
        c.Steps(t.Counts);
        EXPECT_EQ(t.Text(c.Row, c.Col), QString::fromLatin1(c.Shown));
    }
}

TEST(ScanSourcesCounts, AForeignCaptionDoesNotChangeTheCount)
{
    Tree t;
    t.Counts.AddSwept(G, 2, true);
    // The caption is overwritten through the view model, yet the next AddSwept builds on the held
    // 2 and shows 3.
    t.Counts.ViewModel().SetCellValue(G + ScanSources::SGPingSweep, ScanSources::Column2SG, Value(QStringLiteral("40 Pingable")));
    t.Counts.AddSwept(G, 1, true);
    EXPECT_EQ(t.Text(ScanSources::SGPingSweep, ScanSources::Column2SG), u"3 Pingable");
    EXPECT_EQ(t.Counts.Swept(G, true), 3);

    t.Counts.ThreadStarted(G);
    t.Counts.ViewModel().SetCellValue(G + ScanSources::SGThreads, ScanSources::Column2SG, Value(QStringLiteral("40")));
    // Here only the caption rebuilt from the held count, 0, is checked, not the value ThreadEnded
    // returns.
    t.Counts.ThreadEnded(G);
    EXPECT_EQ(t.Text(ScanSources::SGThreads, ScanSources::Column2SG), u"0");
}

TEST(ScanSourcesCounts, TheHiddenCountIsHeldNotReadBack)
{
    Tree t;
    t.Counts.SetHidden(G, 2);
    // Hidden keeps returning the held 2 after the cell is overwritten.
    t.Counts.ViewModel().SetCellValue(G + ScanSources::SGStealthCnt, ScanSources::Column2SG, Value(QStringLiteral("40 found")));
    EXPECT_EQ(t.Counts.Hidden(G), 2);
    t.Counts.SetHidden(G, 3);
    EXPECT_EQ(t.Text(ScanSources::SGStealthCnt, ScanSources::Column2SG), u"3 found");
    t.Counts.ClearHidden(G);
    EXPECT_EQ(t.Counts.Hidden(G), 0);
}

TEST(ScanSourcesCounts, AGroupWithoutItsTreeCountsNothing)
{
    Tree t;
    const QString other = QStringLiteral("10.0.0.");
    // Counts for a group that was never added are dropped, and no caption row is made for it.
    t.Counts.AddSwept(other, 3, true);
    t.Counts.ProbeStarted(other, false);
    EXPECT_EQ(t.Counts.Swept(other, true), 0);
    EXPECT_EQ(t.Counts.Probing(other, false), 0);
    EXPECT_EQ(t.Sources.RowIndex(other + ScanSources::SGPingSweep), 0);
}
