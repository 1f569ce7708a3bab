/*
 * Keeps three counters and their captions in arrays indexed by Slot. Every caption change goes
 * through Show, which emits CaptionChanged only when the text really differs. Reset returns every
 * caption to its bare word, and Add and ShowCount replace it with a counted caption.
 */
#include "ping/SweepLegend.h"

namespace {

// One word per counter for the bare caption and after a count alike, whichever pass counted.
const QString ArpOnlyWord = QStringLiteral("ARP-only");

} // namespace

SweepLegend::SweepLegend(QObject* parent) : QObject(parent)
{
    // The captions are set directly rather than through Show, so construction emits no signal.
    for (Count kind : {Count::PingReplies, Count::ArpOnly, Count::Unresponsive})
        Captions[Slot(kind)] = ResetCaption(kind);
}

QString SweepLegend::ResetCaption(Count kind)
{
    switch (kind) {
    case Count::PingReplies:
        return QStringLiteral("Ping Replies");
    case Count::ArpOnly:
        return ArpOnlyWord;
    case Count::Unresponsive:
        return QStringLiteral("Unresponsive");
    }
    return QString();
}

QColor SweepLegend::Swatch(Count kind)
{
    switch (kind) {
    case Count::PingReplies:
        return QColor(210, 185, 55);
    case Count::ArpOnly:
        return QColor(255, 125, 100);
    case Count::Unresponsive:
        return QColor(120, 100, 90);
    }
    return QColor();
}

QColor SweepLegend::CellColour(Count kind)
{
    // A reply's cell is a shade off its swatch; the other two match theirs.
    return kind == Count::PingReplies ? QColor(200, 180, 65) : Swatch(kind);
}

QString SweepLegend::CountCaption(Count kind, int count)
{
    QString word;
    switch (kind) {
    case Count::PingReplies:
        // Only an exact count of 1 takes the singular; the other two kinds use the same word for
        // every count.
        word = count == 1 ? QStringLiteral("Ping Reply") : QStringLiteral("Ping Replies");
        break;
    case Count::ArpOnly:
        word = ArpOnlyWord;
        break;
    case Count::Unresponsive:
        word = QStringLiteral("Unresponsive");
        break;
    }
    return QString::number(count) + QLatin1Char(' ') + word;
}

void SweepLegend::Reset()
{
    for (Count kind : {Count::PingReplies, Count::ArpOnly, Count::Unresponsive}) {
        Counts[Slot(kind)] = 0;
        // On a legend that already shows the bare words, Show finds no change, so Reset emits
        // nothing.
        Show(kind, ResetCaption(kind));
    }
}

void SweepLegend::Add(Count kind)
{
    // The pre-increment means the first Add shows "1 Ping Reply".
    const int count = ++Counts[Slot(kind)];
    Show(kind, CountCaption(kind, count));
}

void SweepLegend::ShowCount(Count kind)
{
    Show(kind, CountCaption(kind, Counts[Slot(kind)]));
}

void SweepLegend::Show(Count kind, const QString& caption)
{
    // An unchanged caption emits no signal; for example, a second ShowCount at the same count
    // stays silent.
    if (Captions[Slot(kind)] == caption)
        return;
    Captions[Slot(kind)] = caption;
    emit CaptionChanged(kind, caption);
}
