#pragma once
// The engine's part of the dark top bar: its lights, the worker legend, the engine and run captions,
// the progress line, the device counter and the diagnostic strip, drawn from the engine's strip
// model and kept current as it changes.

#include <QHash>
#include <QWidget>

class EngineStrip;
class Grid;
class QLabel;

class EngineStripView final : public QWidget {
    Q_OBJECT
public:
    EngineStripView(EngineStrip& strip, Grid& darkBarStatsGrid, bool developerMode, QWidget* parent = nullptr);

    // Where the engine's own labels end: other panels of the bar may follow from here.
    int LabelsRight() const;
    // Moves the diagnostic grid to `left` (in this view's coordinates), past panels placed between.
    void PlaceDiagnostics(int left);

private:
    QLabel* AddLabel(int index, const QRect& place, int pointSize = 8, bool bold = false);
    void AddLight(int index, const QRect& place);
    void ShowLabel(int index);
    void ShowLight(int index);

    EngineStrip& Strip;
    QWidget* Diagnostics = nullptr;
    QHash<int, QLabel*> Labels;
    QHash<int, QWidget*> Lights;
};
