/*
 * Checks ScanSourceCounts, which holds per-group counts of swept hosts, running probes, hidden
 * devices and threads and writes them as captions into a scan-sources grid. The Tree fixture
 * builds that grid and adds one network, "192.168.1.", through ScanSources::AddScanSource, so the
 * group's caption rows exist before any count is touched. Each case runs a few steps on the counts
 * and then reads one cell, picked by the row's suffix and the column. Text written into a caption
 * by anyone else must never change what the counts show next.
 */
#include "browser/NetBrowser.h"
#include "engine/ScanSourceCounts.h"
#include "engine/ScanSources.h"
#include "platform/grid/Grid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString G = QStringLiteral("192.168.1.");

struct Tree {
    Grid Sources;
    ScanSourceCounts Counts{Sources};
    Tree()
    {
        ScanSources::InitSourcesGrid(Sources);
        // The browser only needs the two columns the group row is written into; it is a local, so
        // it is gone once the constructor returns, leaving just the grid.
        NetBrowser browser;
        browser.ViewModel().AddCol(QStringLiteral("MachineNameNB"));
        browser.ViewModel().AddCol(QStringLiteral("NBScanStat"));
        ScanSources::AddScanSource({Sources, browser}, G + u'1', QString());
    }
    QString Text(const QString& row, const QString& col) const
    {
        return Sources.CellText(G + row, col).value_or(QStringLiteral("<none>"));
    }
};

} // namespace

// The captions come from the counts the owner holds: what the tree shows is never read back.
TEST(ScanSourceCounts, CaptionsAreBuiltFromTheHeldCounts)
{
    using ScanSources::Column2SG;
    using ScanSources::SGPingSweep;
    using ScanSources::SGScanStat;
    using ScanSources::SGStealthCnt;
    using ScanSources::SGThreads;
    using ScanSources::StatusSG;
    struct Case {
        const char* Name;
        std::function<void(ScanSourceCounts&)> Steps;
        const QString& Row;
        const QString& Col;
        const char* Shown;
    };
    // Counts read "n Pingable" in Column2SG and "n Unpingable" or "n Detecting" in StatusSG; a
    // count never touched or just cleared shows a blank cell, while one that fell to 0 shows the
    // 0. In the replace case, 4 silent hosts give way to the scanner's 7, and adding 1 gives 8.
    const Case cases[] = {
        {"nothing counted shows nothing", [](ScanSourceCounts&) {}, SGScanStat, StatusSG, ""},
        {"swept hosts add up", [](ScanSourceCounts& c) { c.AddSwept(G, 2, true); c.AddSwept(G, 1, true); },
         SGPingSweep, Column2SG, "3 Pingable"},
        {"silent hosts are counted apart",
         [](ScanSourceCounts& c) { c.AddSwept(G, 2, true); c.AddSwept(G, 1, false); }, SGPingSweep, StatusSG,
         "1 Unpingable"},
        {"the scanner's silent count replaces the count",
         [](ScanSourceCounts& c) { c.AddSwept(G, 4, false); c.SetSweptSilent(G, 7); c.AddSwept(G, 1, false); },
         SGPingSweep, StatusSG, "8 Unpingable"},
        {"a new sweep starts over", [](ScanSourceCounts& c) { c.AddSwept(G, 5, true); c.ClearSwept(G); c.AddSwept(G, 1, true); },
         SGPingSweep, Column2SG, "1 Pingable"},
        {"a cleared count shows nothing", [](ScanSourceCounts& c) { c.AddSwept(G, 5, true); c.ClearSwept(G); },
         SGPingSweep, Column2SG, ""},
        {"probes start and end", [](ScanSourceCounts& c) { c.ProbeStarted(G, false); c.ProbeStarted(G, false); c.ProbeEnded(G, false); },
         SGScanStat, StatusSG, "1 Detecting"},
        {"an end never goes below 0",
         [](ScanSourceCounts& c) { c.ProbeStarted(G, false); c.ProbeEnded(G, false); c.ProbeEnded(G, false); },
         SGScanStat, StatusSG, "0 Detecting"},
        {"an end before any start shows nothing", [](ScanSourceCounts& c) { c.ProbeEnded(G, true); }, SGScanStat,
         Column2SG, ""},
        {"pingable probes are counted apart",
         [](ScanSourceCounts& c) { c.ProbeStarted(G, true); c.ProbeStarted(G, false); }, SGScanStat, Column2SG,
         "1 Pingable"},
        {"the end of a group's probes starts over",
         [](ScanSourceCounts& c) { c.ProbeStarted(G, true); c.ClearProbing(G); c.ProbeStarted(G, true); }, SGScanStat,
         Column2SG, "1 Pingable"},
        {"hidden devices show their count", [](ScanSourceCounts& c) { c.SetHidden(G, 2); }, SGStealthCnt, Column2SG,
         "2 found"},
        {"a group without hidden devices shows nothing", [](ScanSourceCounts& c) { c.SetHidden(G, 0); }, SGStealthCnt,
         Column2SG, ""},
        {"a count that falls to 0 shows it", [](ScanSourceCounts& c) { c.SetHidden(G, 2); c.SetHidden(G, 0); },
         SGStealthCnt, Column2SG, "0 found"},
        {"a refreshed group shows nothing until a device is hidden",
         [](ScanSourceCounts& c) { c.SetHidden(G, 2); c.ClearHidden(G); c.SetHidden(G, 0); }, SGStealthCnt, Column2SG,
         ""},
        {"a refreshed group counts again",
         [](ScanSourceCounts& c) { c.SetHidden(G, 2); c.ClearHidden(G); c.SetHidden(G, 2); }, SGStealthCnt, Column2SG,
         "2 found"},
        {"no thread taken shows the tree's 0", [](ScanSourceCounts&) {}, SGThreads, Column2SG, "0"},
        {"threads are taken and given back",
         [](ScanSourceCounts& c) { c.ThreadStarted(G); c.ThreadStarted(G); c.ThreadEnded(G); }, SGThreads, Column2SG,
         "1"},
        {"a requeued probe gives its thread back", [](ScanSourceCounts& c) { c.ThreadStarted(G); c.ThreadRequeued(G); },
         SGThreads, Column2SG, "0"},
        {"the group's last thread clears its probe counts",
         [](ScanSourceCounts& c) { c.ProbeStarted(G, true); c.ThreadStarted(G); c.ThreadEnded(G); }, SGScanStat,
         Column2SG, ""},
        {"a thread given back twice rests at 0",
         [](ScanSourceCounts& c) { c.ThreadStarted(G); c.ThreadEnded(G); c.ThreadEnded(G); }, SGThreads, Column2SG,
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Tree t;
        // A fresh Tree for each case keeps counts from one case out of the next.
        c.Steps(t.Counts);
        EXPECT_EQ(t.Text(c.Row, c.Col), QString::fromLatin1(c.Shown));
    }
}

TEST(ScanSourceCounts, AForeignCaptionDoesNotChangeTheCount)
{
    Tree t;
    t.Counts.AddSwept(G, 2, true);
    // "40" is written over the caption, yet the next AddSwept builds on the held 2 plus 1, giving
    // 3.
    t.Sources.SetCellValue(G + ScanSources::SGPingSweep, ScanSources::Column2SG, Value(QStringLiteral("40 Pingable")));
    t.Counts.AddSwept(G, 1, true);
    EXPECT_EQ(t.Text(ScanSources::SGPingSweep, ScanSources::Column2SG), u"3 Pingable");
    EXPECT_EQ(t.Counts.Swept(G, true), 3);

    t.Counts.ThreadStarted(G);
    t.Sources.SetCellValue(G + ScanSources::SGThreads, ScanSources::Column2SG, Value(QStringLiteral("40")));
    // ThreadEnded returns true when it gives back the group's last thread, and the caption is
    // rebuilt as 0 despite the "40" written over it.
    EXPECT_TRUE(t.Counts.ThreadEnded(G)) << "the group's one thread was given back";
    EXPECT_EQ(t.Text(ScanSources::SGThreads, ScanSources::Column2SG), u"0");
}

TEST(ScanSourceCounts, TheHiddenCountIsHeldNotReadBack)
{
    Tree t;
    t.Counts.SetHidden(G, 2);
    t.Sources.SetCellValue(G + ScanSources::SGStealthCnt, ScanSources::Column2SG, Value(QStringLiteral("40 found")));
    // Hidden reads the held 2, not the "40 found" text in the cell.
    EXPECT_EQ(t.Counts.Hidden(G), 2);
    t.Counts.SetHidden(G, 3);
    EXPECT_EQ(t.Text(ScanSources::SGStealthCnt, ScanSources::Column2SG), u"3 found");
    // ClearHidden drops the held count to 0.
    t.Counts.ClearHidden(G);
    EXPECT_EQ(t.Counts.Hidden(G), 0);
}

TEST(ScanSourceCounts, AGroupWithoutItsTreeCountsNothing)
{
    Tree t;
    const QString other = QStringLiteral("10.0.0.");
    t.Counts.AddSwept(other, 3, true);
    t.Counts.ProbeStarted(other, false);
    // Counts for a group with no tree rows are dropped, and no caption row is made for that group.
    EXPECT_EQ(t.Counts.Swept(other, true), 0);
    EXPECT_EQ(t.Counts.Probing(other, false), 0);
    EXPECT_EQ(t.Sources.RowIndex(other + ScanSources::SGPingSweep), 0);
}
