#pragma once
// "Quarvelin Settings": the SNMP community string tried first, the scan speed and the two scan
// limits, changed while scanning. Created once and then only shown and hidden, so it keeps what
// the user last entered; OK applies it to the task settings and the engine's limits.

#include <QDialog>

class KeyedCollection;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

struct SettingsTargets {
    KeyedCollection* TaskSettings = nullptr; // keys "SNMPComStrng" and "ScanSpeed"
    int* LiveScanLimit = nullptr;
    int* PresenceScanLimit = nullptr;
    const bool* AppQuitting = nullptr; // while set, closing unloads the dialog instead of hiding it
};

class SettingsForm final : public QDialog {
    Q_OBJECT
public:
    explicit SettingsForm(const SettingsTargets& targets, QWidget* owner = nullptr);

    QLineEdit* SNMPStringTB = nullptr;
    QSlider* ScanSpeedSl = nullptr;
    QLabel* ScanSpeedLB = nullptr;
    QLineEdit* LiveScansTB = nullptr;
    QLineEdit* PresenceScansTB = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void OkBtn_Click();
    void CancelBtn_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Checks one limit field; on a value out of range shows the message, puts the focus back and
    // returns false.
    bool CheckLimitField(QLineEdit* field);
    bool CheckLimitFields();
    bool Quitting() const { return Targets.AppQuitting && *Targets.AppQuitting; }

    SettingsTargets Targets;
};
