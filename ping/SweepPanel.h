#pragma once
// The sweep progress panel as a model its view draws: the pass caption and its colour, the three
// activity lamps (reply, time-out, ping) and the four pass lamps, the "ARP" label's colour, the
// progress figures and the pause button's caption. The sweep's map is a CellGrid of its own
// (StatusCellGrids::PingNewScanGrid).

#include <QColor>
#include <QObject>
#include <QString>

#include <algorithm>
#include <array>

class SweepPanel final : public QObject {
    Q_OBJECT
public:
    static inline const QColor RestColour{50, 64, 80};
    static inline const QColor FinishedColour{82, 125, 85};
    static inline const QColor AbortingColour{175, 65, 80};
    static inline const QColor ArpInitialColour{57, 87, 174};
    static inline const QColor ArpWaitingColour{150, 150, 150};
    static inline const QColor ArpSeenColour{220, 220, 220};
    static inline const QColor ArpOffColour{0, 0, 0};
    static inline const QColor PassLampColour{140, 140, 140};
    static inline const QString ReadyCaption = QStringLiteral(" Ready");
    static inline const QString AbortedCaption = QStringLiteral(" Aborted By User");
    static inline const QString AbortingCaption = QStringLiteral(" Aborting");
    static constexpr int PassLamps = 4;

    using QObject::QObject;

    const QString& PassCaption() const { return Caption; }
    const QColor& PassColour() const { return CaptionColour; }
    // The caption's background is drawn only once a sweep has started.
    bool PassOpaque() const { return Opaque; }
    const QColor& ArpColour() const { return ArpLabelColour; }
    const QColor& PassLamp(int pass) const { return Lamps[std::size_t(std::clamp(pass, 1, PassLamps) - 1)]; }
    bool PassLampShown(int pass) const { return LampShown[std::size_t(std::clamp(pass, 1, PassLamps) - 1)]; }
    int Progress() const { return ProgressValue; }
    int ProgressMax() const { return ProgressMaximum; }
    const QString& PauseCaption() const { return PauseText; }

    void SetPass(const QString& caption, const QColor& colour)
    {
        Caption = caption;
        CaptionColour = colour;
        Opaque = true;
        emit Changed();
    }
    void SetPassCaption(const QString& caption)
    {
        Caption = caption;
        emit Changed();
    }
    void SetArpColour(const QColor& colour)
    {
        if (ArpLabelColour == colour)
            return;
        ArpLabelColour = colour;
        emit Changed();
    }
    void ShowPassLamp(int pass, const QColor& colour)
    {
        if (pass < 1 || pass > PassLamps)
            return;
        Lamps[std::size_t(pass - 1)] = colour;
        LampShown[std::size_t(pass - 1)] = true;
        emit Changed();
    }
    void HidePassLamps()
    {
        LampShown.fill(false);
        emit Changed();
    }
    // Values past the maximum are not shown.
    void SetProgress(int value, int maximum)
    {
        ProgressMaximum = maximum;
        if (value >= 0 && value <= maximum)
            ProgressValue = value;
        emit Changed();
    }
    void SetPauseCaption(const QString& text)
    {
        PauseText = text;
        emit Changed();
    }

    // The flash display's lamps changed.
    void LampsChanged() { emit Changed(); }

signals:
    // Anything but the lamps of the flash display and the map changed.
    void Changed();

private:
    QString Caption = ReadyCaption;
    QColor CaptionColour = RestColour;
    bool Opaque = false;
    QColor ArpLabelColour = ArpInitialColour;
    std::array<QColor, PassLamps> Lamps{};
    std::array<bool, PassLamps> LampShown{};
    int ProgressValue = 0;
    int ProgressMaximum = 0;
    QString PauseText = QStringLiteral("Pause");
};
