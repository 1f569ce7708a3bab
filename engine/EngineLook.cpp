/*
 * Formats counts for the status strip and writes the captions the strip starts with, at the label
 * places EngineLook names.
 */
#include "engine/EngineLook.h"

#include "engine/EngineStrip.h"

#include <QLocale>

namespace EngineLook {

QString GroupedCount(long long count)
{
    if (count == 0)
        return QString();
    QLocale locale;
    // Clearing OmitGroupSeparator makes the locale insert its thousands separator, so 12345
    // becomes "12,345" in an English locale; 0 has already returned empty.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

void InitStrip(EngineStrip& strip)
{
    strip.SetCaption(IdleLegend, QStringLiteral("Idle"));
    strip.SetCaption(DiscoverLegend, QStringLiteral("Discover"));
    strip.SetCaption(EngineCaption, QStringLiteral("Scan Engine"));
    strip.SetCaption(LiveLegend, QStringLiteral("Live Scans"));
    // The progress line stays empty until a run has queued probes.
    strip.SetCaption(Progress, QString());
    strip.SetCaption(DeviceCounterCaption, QStringLiteral("Device Count"));
    strip.SetCaption(DeviceCounter, QStringLiteral("0"));
    strip.SetCaption(RunStatus, QStringLiteral("Idle"));
}

} // namespace EngineLook
