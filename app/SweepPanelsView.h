#pragma once
// The sweep panels of the dark top bar, side by side: the engine's worker cells, the local sweep's
// progress panel (`PingTempPB`: its map, pass caption, activity and pass lamps, "ARP" label), the
// IP map panel (`IPMapPB`: caption, host line, the map and its fixed legend) and the scanner
// sweep's panel (its map and three counters with swatches). Everything shown is read from the
// models and kept current through their signals; the view decides nothing.
//
// The IP map's host line shows "IP " and the address of the cell under the pointer, taken from the
// map's caption ("192.168.1.x" -> "IP 192.168.1.5"); off the map it shows the line of the host last
// selected. A press on a cell selects it and hands its host number to the program, which selects
// that device's row in the network browser. A selection belongs to its network: while the map
// shows another one, no cell is marked and the host line names no host.

#include <QWidget>

#include <array>
#include <functional>

class CellGridView;
class FlashDisplay;
class KeyedImageList;
class QLabel;
class StatusCellGrids;
class SweepPanel;

class SweepPanelsView final : public QWidget {
    Q_OBJECT
public:
    // `mapMarks` is the 8-pixel icon list of the IP map's cell marks (none drawn without it);
    // `ipMapHostClicked` gets the host number (1..256) of a pressed map cell.
    SweepPanelsView(StatusCellGrids& cells, SweepPanel& panel, const FlashDisplay& flashes,
                    const KeyedImageList* mapMarks, std::function<void(int host)> ipMapHostClicked,
                    QWidget* parent = nullptr);

    // The host line of the selected host ("IP 192.168.1.5", or empty); shown at once and again
    // whenever the pointer leaves the map, while the map shows the selection's network.
    void ShowHostLine(const QString& text);
    // Selects host n of the /24 `group` ("192.168.1."); its cell is marked while the map shows that
    // network. 0 or a number outside the map removes the selection.
    void SelectHost(const QString& group, int host);

    CellGridView& IPMapView() const { return *MapView; }

private:
    void BuildWorkerPanel(int left);
    int BuildProgressPanel(int left);
    int BuildIPMapPanel(int left);
    int BuildScannerSweepPanel(int left);
    // Shows the scanner's sweep panel, or the local sweep's, in their shared place.
    void ShowSweepOf(bool scanner);
    QWidget* AddPanel(const QString& name, int left, int width);

    void ShowProgress();
    void ShowMapCaption();
    void ShowScannerCount(int kind, const QString& caption);
    void MapCellHovered(int row, int column);
    void MapCellClicked(int row, int column);
    // The /24 the map shows ("192.168.1."), from its caption; empty for none.
    QString MapGroup() const;
    // "IP " + the map's prefix + n; empty while the map shows no group or for a number that is no host.
    QString HostLineOf(int host) const;
    bool SelectionOnMap() const;
    // The host line off the map: the selection's while the map shows its network.
    QString SelectedLine() const;
    // Marks the selected host's cell, or none, as the map's network says.
    void ShowSelection();

    StatusCellGrids& Cells;
    SweepPanel& Panel;
    const FlashDisplay& Flashes;
    const KeyedImageList* MapMarks;
    std::function<void(int host)> HostClicked;
    QWidget* LocalSweepPanel = nullptr;
    QWidget* ScannerSweepPanel = nullptr;

    CellGridView* MapView = nullptr;
    QLabel* MapCaption = nullptr;
    QLabel* HostLineLabel = nullptr;
    QString SelectedHostLine;
    QString SelectedGroup;
    int SelectedHost = 0;
    QLabel* PassCaption = nullptr;
    QLabel* ArpLabel = nullptr;
    std::array<QWidget*, 3> ActivityLamps{};
    std::array<QWidget*, 4> PassLamps{};
    std::array<QLabel*, 3> ScannerCounts{};
};
