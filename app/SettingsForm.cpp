/*
 * Builds the settings dialog in code and checks and applies its values. The constructor lays out
 * the community string field, the speed slider with its live label and the two limit fields. It
 * installs the form as an event filter on those fields, so leaving one for another control in the
 * dialog checks its range. OK checks both limits, then writes the community list and the speed
 * into the task settings and the limits into the engine's integers, each only when its target was
 * given. Cancel and close hide the form unless the program is quitting, so the entered values
 * survive until the next showing.
 */
#include "app/SettingsForm.h"

#include "app/SettingsRules.h"
#include "core/KeyedCollection.h"
#include "core/Shell.h"
#include "scanner/ProbeProtocol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

SettingsForm::SettingsForm(const SettingsTargets& targets, QWidget* owner) : QDialog(owner), Targets(targets)
{
    setWindowTitle(QStringLiteral("Quarvelin Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    auto* note = new QLabel(QStringLiteral("These settings apply to the scans that start from now on."), this);
    auto* snmpNote = new QLabel(QStringLiteral(
        "Quarvelin will try the SNMP String below first, then try 'public' and 'private' if the custom Community "
        "String fails to illicit a response.  Entry is currently limited to a single string at this time."), this);
    snmpNote->setWordWrap(true);
    snmpNote->setTextFormat(Qt::PlainText);

    // A community string is a password: never shown in the clear.
    SNMPStringTB = new QLineEdit(this);
    SNMPStringTB->setObjectName(QStringLiteral("SNMPStringTB"));
    SNMPStringTB->setEchoMode(QLineEdit::Password);

    ScanSpeedSl = new QSlider(Qt::Horizontal, this);
    ScanSpeedSl->setObjectName(QStringLiteral("ScanSpeedSl"));
    ScanSpeedSl->setRange(0, 100);
    ScanSpeedSl->setValue(SettingsRules::InitialSpeedPosition);
    // The label is filled from the starting position here, because valueChanged fires only on
    // later moves.
    ScanSpeedLB = new QLabel(SettingsRules::SpeedLabelText(ScanSpeedSl->value()), this);
    connect(ScanSpeedSl, &QSlider::valueChanged, this,
            [this](int position) { ScanSpeedLB->setText(SettingsRules::SpeedLabelText(position)); });

    // The starting values 32 and 100 lie inside the allowed ranges 1..64 and 1..128.
    LiveScansTB = new QLineEdit(QStringLiteral("32"), this);
    LiveScansTB->setObjectName(QStringLiteral("LiveScansTB"));
    LiveScansTB->setAlignment(Qt::AlignCenter);
    PresenceScansTB = new QLineEdit(QStringLiteral("100"), this);
    PresenceScansTB->setObjectName(QStringLiteral("PresenceScansTB"));
    PresenceScansTB->setAlignment(Qt::AlignCenter);
    // The filter lets eventFilter see these fields' FocusOut events and check a limit as soon as
    // the user leaves it.
    LiveScansTB->installEventFilter(this);
    PresenceScansTB->installEventFilter(this);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &SettingsForm::OkBtn_Click);
    connect(CancelBtn, &QPushButton::clicked, this, &SettingsForm::CancelBtn_Click);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("SNMP String"), this), 0, 0);
    fields->addWidget(SNMPStringTB, 0, 1);
    fields->addWidget(ScanSpeedLB, 1, 0, 1, 2);
    fields->addWidget(ScanSpeedSl, 2, 0, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Live Scans Limit"), this), 3, 0);
    fields->addWidget(LiveScansTB, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Presence Scans Limit"), this), 4, 0);
    fields->addWidget(PresenceScansTB, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(snmpNote);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Fixed to the layout's natural size, widened to at least 420 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

bool SettingsForm::CheckLimitField(QLineEdit* field)
{
    // Any field other than LiveScansTB is checked against the presence maximum.
    const int max = field == LiveScansTB ? SettingsRules::LiveScanLimitMax : SettingsRules::PresenceScanLimitMax;
    const auto message = SettingsRules::LimitRangeMessage(field->text(), max);
    if (!message)
        return true;
    Shell::Current().ShowMessage(*message, MessageIcon::Warning, MessageButtons::Ok);
    // The focus returns to the faulty field so the user corrects it before going on.
    field->setFocus();
    return false;
}

bool SettingsForm::CheckLimitFields()
{
    // The && stops at the first bad field, so only one message shows even when both are out of
    // range.
    return CheckLimitField(LiveScansTB) && CheckLimitField(PresenceScansTB);
}

bool SettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == LiveScansTB || watched == PresenceScansTB)) {
        // The buttons check the fields themselves; checking here too would show the message twice.
        QWidget* next = QApplication::focusWidget();
        const bool toButton = next == OkBtn || next == CancelBtn;
        // When the focus moves to another window or to no widget at all, nothing is checked.
        const bool withinDialog = next && isAncestorOf(next);
        if (withinDialog && !toButton)
            CheckLimitField(static_cast<QLineEdit*>(watched));
    }
    // Passes the event on to the base filter's answer, so the field itself still handles its focus
    // change.
    return QDialog::eventFilter(watched, event);
}

void SettingsForm::OkBtn_Click()
{
    // A bad limit keeps the dialog open and applies nothing, not even the community string or the
    // speed.
    if (!CheckLimitFields())
        return;
    if (Targets.TaskSettings) {
        // For example, "abc" is stored as "abc|public|private", and an empty field as
        // "public|private".
        Targets.TaskSettings->Replace(ProbeProtocol::SettingKey::Communities,
                                      Value(SettingsRules::ComposeCommunityString(SNMPStringTB->text())));
        Targets.TaskSettings->Replace(ProbeProtocol::SettingKey::ScanSpeed,
                                      Value(std::int32_t{SettingsRules::ScanSpeedValue(ScanSpeedSl->value())}));
    }
    if (Targets.LiveScanLimit)
        *Targets.LiveScanLimit = SettingsRules::LimitValue(LiveScansTB->text());
    if (Targets.PresenceScanLimit)
        *Targets.PresenceScanLimit = SettingsRules::LimitValue(PresenceScansTB->text());
    // The dialog is hidden rather than destroyed, so the next showing keeps what was entered.
    hide();
}

void SettingsForm::CancelBtn_Click()
{
    // Cancel also refuses to leave with a limit out of range, though it applies nothing.
    if (!CheckLimitFields())
        return;
    // While the program is quitting, deleteLater destroys the form only after this click's
    // handling has returned.
    if (Quitting())
        deleteLater();
    else
        hide();
}

void SettingsForm::closeEvent(QCloseEvent* event)
{
    if (Quitting()) {
        event->accept();
        return;
    }
    // Ignoring the close and hiding the form keeps it alive, as Cancel does.
    event->ignore();
    hide();
}
