#pragma once
// The sweep's test panel for developers, a page of the engine's debug view: a prefix to sweep with
// Go, Pause and Abort, the sweep's switches and speed slider, its progress, and the lists of hosts
// handed over.

#include <QWidget>

class PingSweep;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;

class PingTestPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PingTestPanel(PingSweep& sweep, QWidget* parent = nullptr);

    // `StartPingBtn_Click`: sweeps the prefix in the text box.
    void StartPingBtn_Click();
    // A key in the list of handed-over hosts: the host's row of the MAC cache becomes current and
    // marked; an entry without one is copied to the second list.
    void PingList1_KeyDown();

    QLineEdit& IPRangeTB() const { return *Range; }
    QListWidget& PingList1() const { return *List1; }
    QListWidget& PingList2() const { return *List2; }

private:
    void ShowProgress();
    void ShowLists();

    PingSweep& Sweep;
    QLineEdit* Range = nullptr;
    QPushButton* Pause = nullptr;
    QSlider* SpeedSl = nullptr;
    QLabel* PingCountLB = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
};
