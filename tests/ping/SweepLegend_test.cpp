/*
 * Checks the three counters under the sweep legend and the caption each one shows. A caption is
 * the bare word while its count is zero, then the count followed by the word, with the ping word
 * singular for one and plural above one. Reset zeroes every count, signals CaptionChanged only for
 * captions that change, and leaves the legend ready to count again from one.
 */
#include "ping/SweepLegend.h"
#include "support/SignalLog.h"

#include <gtest/gtest.h>

#include <QObject>

#include <tuple>
#include <type_traits>
#include <vector>

namespace {

using Count = SweepLegend::Count;

TEST(SweepLegend, CountsEachKindOfResultUnderOneWord)
{
    struct Step {
        Count Kind;
        const char* PingReplies;
        const char* ArpOnly;
        const char* Unresponsive;
    };
    // Each step adds one result of its kind and lists all three captions after it, so an add must
    // change only its own caption.
    const Step steps[] = {
        {Count::PingReplies, "1 Ping Reply", "ARP-only", "Unresponsive"},
        {Count::PingReplies, "2 Ping Replies", "ARP-only", "Unresponsive"},
        {Count::ArpOnly, "2 Ping Replies", "1 ARP-only", "Unresponsive"},
        {Count::ArpOnly, "2 Ping Replies", "2 ARP-only", "Unresponsive"},
        {Count::Unresponsive, "2 Ping Replies", "2 ARP-only", "1 Unresponsive"},
    };
    SweepLegend legend;
    EXPECT_EQ(legend.Caption(Count::PingReplies), QStringLiteral("Ping Replies"));
    EXPECT_EQ(legend.Caption(Count::ArpOnly), QStringLiteral("ARP-only"));
    EXPECT_EQ(legend.Caption(Count::Unresponsive), QStringLiteral("Unresponsive"));
    for (const Step& s : steps) {
        legend.Add(s.Kind);
        EXPECT_EQ(legend.Caption(Count::PingReplies), QString::fromLatin1(s.PingReplies));
        EXPECT_EQ(legend.Caption(Count::ArpOnly), QString::fromLatin1(s.ArpOnly));
        EXPECT_EQ(legend.Caption(Count::Unresponsive), QString::fromLatin1(s.Unresponsive));
    }
}

TEST(SweepLegend, ResetStartsEveryCountAgainAndTellsTheView)
{
    SweepLegend legend;
    legend.Add(Count::ArpOnly);
    legend.Add(Count::Unresponsive);
    // The log is attached after the two adds, so it counts only what Reset emits: one signal for
    // each of the two nonzero counts, none for the ping count already at zero.
    SignalLog changed(&legend, &SweepLegend::CaptionChanged);

    legend.Reset();

    EXPECT_EQ(changed.count(), 2) << "the ping counter had not changed";
    for (Count kind : {Count::PingReplies, Count::ArpOnly, Count::Unresponsive}) {
        EXPECT_EQ(legend.Value(kind), 0);
        EXPECT_EQ(legend.Caption(kind), SweepLegend::ResetCaption(kind));
    }
    // Counting restarts at one rather than going on from the old count of 1.
    legend.Add(Count::ArpOnly);
    EXPECT_EQ(legend.Caption(Count::ArpOnly), QStringLiteral("1 ARP-only"));
}

} // namespace
