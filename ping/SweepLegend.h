#pragma once
// The three counters beside the scanner sweep's map: ping replies, silent hosts that answered ARP,
// and silent hosts without a MAC address. Each shows its count and a word; before the first
// result of a sweep it shows the word alone.

#include <QColor>
#include <QObject>
#include <QString>

#include <array>

class SweepLegend : public QObject {
    Q_OBJECT
public:
    enum class Count { PingReplies, ArpOnly, Unresponsive };
    static constexpr int CountKinds = 3;

    explicit SweepLegend(QObject* parent = nullptr);

    // The caption before any result, and the swatch beside it.
    static QString ResetCaption(Count kind);
    static QColor Swatch(Count kind);
    // The colour a result of this kind paints on the sweep's map.
    static QColor CellColour(Count kind);
    // "1 Ping Reply", "2 Ping Replies", "5 ARP-only", "0 Unresponsive".
    static QString CountCaption(Count kind, int count);

    // A new scanner sweep: every count 0, every caption its bare word.
    void Reset();
    // Adds one result of a kind and shows the new count.
    void Add(Count kind);
    // Shows the count of a kind even while it is 0 ("0 Ping Replies" instead of the bare word).
    void ShowCount(Count kind);
    int Value(Count kind) const { return Counts[Slot(kind)]; }
    const QString& Caption(Count kind) const { return Captions[Slot(kind)]; }

signals:
    void CaptionChanged(SweepLegend::Count kind, const QString& caption);

private:
    static std::size_t Slot(Count kind) { return static_cast<std::size_t>(kind); }
    void Show(Count kind, const QString& caption);

    std::array<int, CountKinds> Counts{};
    std::array<QString, CountKinds> Captions;
};
