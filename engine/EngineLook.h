#pragma once
// The engine's colours and the places of its labels and lights in the status strip.

#include <QColor>
#include <QString>

class EngineStrip;

namespace EngineLook {

// Lights.
constexpr int DispatchLight = 0;
constexpr int EventLight = 4;
constexpr int Heartbeat = 24;
// Labels.
constexpr int IdleLegend = 2;
constexpr int DiscoverLegend = 3;
constexpr int EngineCaption = 4;
constexpr int LiveLegend = 6;
constexpr int TimingLine = 8;
constexpr int EventRate = 11;
constexpr int Progress = 30;
constexpr int DeviceCounterCaption = 34;
constexpr int DeviceCounter = 35;
constexpr int RunStatus = 36;

inline const QColor LightOff(50, 65, 80);
inline const QColor DispatchLit(255, 210, 0);
inline const QColor EventLit(155, 210, 150);
inline const QColor HeartbeatLit(100, 150, 255);
inline const QColor StripText(154, 174, 202);
inline const QColor CounterLit(240, 240, 240);
inline const QColor Alert(230, 95, 45);

// Worker cells.
inline const QColor WorkerFree(57, 73, 91);
inline const QColor WorkerBusy(255, 255, 255);
inline const QColor WorkerClosed(50, 64, 80);

// How long a changed device count stays lit before the new number shows.
constexpr int CounterLitMs = 140;

// A whole number with thousands separators, nothing for 0 ("#,###").
QString GroupedCount(long long count);

// The captions the strip starts with.
void InitStrip(EngineStrip& strip);

} // namespace EngineLook
