#pragma once
// The engine's part of the dark top bar, as a model: the legend labels (`StatGridLegLB`) and the
// small indicator shapes (`StatGridLegInd`), by their index. The window draws them and follows
// Changed; tests read them.

#include <QColor>
#include <QObject>
#include <QString>
#include <array>

class EngineStrip final : public QObject {
    Q_OBJECT
public:
    static constexpr int LabelCount = 40;
    static constexpr int IndicatorCount = 25;

    struct Label {
        QString Caption;
        QColor Fore;
        bool Visible = true;
        QString Tag;
    };

    EngineStrip();

    const Label& LegendLabel(int index) const { return Labels.at(static_cast<std::size_t>(index)); }
    void SetCaption(int index, const QString& caption);
    void SetFore(int index, const QColor& colour);
    void SetLabelVisible(int index, bool visible);
    void SetTag(int index, const QString& tag);

    QColor Indicator(int index) const { return Indicators.at(static_cast<std::size_t>(index)); }
    void SetIndicator(int index, const QColor& colour);

signals:
    void LabelChanged(int index);
    void IndicatorChanged(int index);

private:
    std::array<Label, LabelCount> Labels;
    std::array<QColor, IndicatorCount> Indicators;
};
