/*
 * Builds the ping sweep's control panel and keeps it in step with the PingSweep it is given.
 * Buttons, check boxes and the address field call straight into the sweep. The progress bar, pause
 * caption and speed slider refresh whenever the sweep's panel signals Changed. The two lists are
 * topped up from the sweep's tables by a timer, but only while the panel is visible. A key press
 * in the first list marks that entry's row in the MAC cache grid, or copies the entry to the
 * second list when that fails.
 */
#include "app/PingTestPanel.h"

#include "ping/PingSweep.h"
#include "ping/SweepSpeed.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Hands-over lists change with the sweep; they are redrawn this often while the panel shows.
constexpr int ListRefreshMs = 250;

// Forwards key presses of the first list to the panel.
class KeyFilter final : public QObject {
public:
    KeyFilter(QObject* parent, std::function<void()> pressed) : QObject(parent), Pressed(std::move(pressed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The callback runs before the list handles the key, and the event then goes on to the
        // list, which still moves its selection. So currentItem in the callback is the item as it
        // was before the key took effect.
        if (event->type() == QEvent::KeyPress)
            Pressed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> Pressed;
};

} // namespace

PingTestPanel::PingTestPanel(PingSweep& sweep, QWidget* parent) : QWidget(parent), Sweep(sweep)
{
    setObjectName(QStringLiteral("NewPingCtlsPB"));
    auto* layout = new QGridLayout(this);

    Range = new QLineEdit(Sweep.State().SweepPrefix, this);
    Range->setObjectName(QStringLiteral("IPRangeTB"));
    auto* go = new QPushButton(QStringLiteral("Go"), this);
    go->setObjectName(QStringLiteral("StartPingBtn"));
    go->setDefault(true);
    Pause = new QPushButton(Sweep.Panel().PauseCaption(), this);
    Pause->setObjectName(QStringLiteral("PausePingBtn"));
    auto* abort = new QPushButton(QStringLiteral("Abort"), this);
    abort->setObjectName(QStringLiteral("AbortBtn"));
    connect(Range, &QLineEdit::returnPressed, this, &PingTestPanel::StartPingBtn_Click);
    connect(go, &QPushButton::clicked, this, &PingTestPanel::StartPingBtn_Click);
    connect(Pause, &QPushButton::clicked, this, [this] { Sweep.PausePingBtn_Click(); });
    connect(abort, &QPushButton::clicked, this, [this] { Sweep.AbortBtn_Click(); });
    layout->addWidget(Range, 0, 0);
    layout->addWidget(go, 0, 1);
    layout->addWidget(Pause, 0, 2);
    layout->addWidget(abort, 0, 3);

    auto* autoSpeed = new QCheckBox(QStringLiteral("AutoSpeed"), this);
    autoSpeed->setChecked(Sweep.State().AutoSpeedOn);
    connect(autoSpeed, &QCheckBox::toggled, this, [this](bool on) { Sweep.AutoCB_Click(on); });
    auto* realtime = new QCheckBox(QStringLiteral("Realtime 1st Pass"), this);
    realtime->setChecked(Sweep.State().RealtimeFirstPass);
    connect(realtime, &QCheckBox::toggled, this, [this](bool on) { Sweep.Pass1RealtimeCB_Click(on); });
    // Kept for its caption: the sweep has no fast first pass.
    auto* fast = new QCheckBox(QStringLiteral("Fast 1st Pass (assume fast network)"), this);
    layout->addWidget(autoSpeed, 1, 0);
    layout->addWidget(realtime, 1, 1);
    layout->addWidget(fast, 1, 2, 1, 2);

    SpeedSl = new QSlider(Qt::Horizontal, this);
    SpeedSl->setRange(SweepSpeed::SliderMinimum, SweepSpeed::SliderMaximum);
    PingCountLB = new QLabel(this);
    connect(SpeedSl, &QSlider::valueChanged, this, [this](int value) {
        SpeedSl->setToolTip(SweepSpeed::SliderToolTip(value));
        PingCountLB->setText(SweepSpeed::SpeedLabelText(value));
    });
    // If the slider already sits at the minimum, no valueChanged is sent, so the label is set
    // explicitly on the next line.
    SpeedSl->setValue(SweepSpeed::SliderMinimum);
    PingCountLB->setText(SweepSpeed::SpeedLabelText(SpeedSl->value()));
    layout->addWidget(SpeedSl, 2, 0, 1, 3);
    layout->addWidget(PingCountLB, 2, 3);

    ProgressBar1 = new QProgressBar(this);
    layout->addWidget(ProgressBar1, 3, 0, 1, 4);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("PingList1"));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("PingList2"));
    connect(List1, &QListWidget::itemClicked, this,
            [this] { List1->setToolTip(QString::number(List1->count())); });
    // The filter is parented to the panel and is destroyed with it.
    List1->installEventFilter(new KeyFilter(this, [this] { PingList1_KeyDown(); }));
    layout->addWidget(List1, 4, 0, 1, 2);
    layout->addWidget(List2, 4, 2, 1, 2);

    connect(&Sweep.Panel(), &SweepPanel::Changed, this, &PingTestPanel::ShowProgress);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, [this] {
        if (isVisible())
            ShowLists();
    });
    refresh->start(ListRefreshMs);
    ShowProgress();
}

void PingTestPanel::StartPingBtn_Click()
{
    Sweep.StartPingSweep(Range->text().trimmed());
}

void PingTestPanel::PingList1_KeyDown()
{
    const QListWidgetItem* item = List1->currentItem();
    if (!item)
        return;
    // An entry reads "address MAC": the address names the row.
    const QString address = item->text().section(u' ', 0, 0);
    Grid& cache = Sweep.Tables().MACacheGrid;
    const int row = cache.RowIndex(address);
    // This succeeds only with a matching row and both grid calls returning true; otherwise the
    // entry is copied to the second list.
    if (row > 0 && cache.SetCurRow(row) && cache.SetCellBackColor(row, 1, QColor(200, 240, 200)))
        return;
    List2->addItem(item->text());
}

void PingTestPanel::ShowProgress()
{
    const SweepPanel& panel = Sweep.Panel();
    // A maximum of at least 1 keeps the bar off Qt's busy indicator, which a 0..0 range shows. The
    // value is clamped so it never exceeds the maximum.
    ProgressBar1->setMaximum(std::max(1, panel.ProgressMax()));
    ProgressBar1->setValue(std::min(panel.Progress(), ProgressBar1->maximum()));
    Pause->setText(panel.PauseCaption());
    // Setting the slider fires valueChanged, which also updates its tooltip and the speed label.
    // The slider follows the sweep only with auto speed on and a value the slider takes.
    if (Sweep.State().AutoSpeedOn && SweepSpeed::SliderTakes(Sweep.State().SpeedValue))
        SpeedSl->setValue(static_cast<int>(Sweep.State().SpeedValue));
}

void PingTestPanel::ShowLists()
{
    const QStringList& handed = Sweep.Tables().PingList1;
    // Only entries past what the widget already holds are added. With 3 shown and 5 in the table,
    // indices 3 and 4 are appended, and entries already shown are never re-read.
    for (int i = List1->count(); i < handed.size(); ++i)
        List1->addItem(handed[i]);
    const QStringList& missed = Sweep.Tables().PingList2;
    for (int i = List2->count(); i < missed.size(); ++i)
        List2->addItem(missed[i]);
}
