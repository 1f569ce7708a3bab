/*
 * Plain conversions and checks behind the settings dialog, with no widgets involved; the form
 * takes its texts and values from here.
 */
#include "app/SettingsRules.h"

#include "core/Conversions.h"

#include <cstdlib>

namespace SettingsRules {

QString ComposeCommunityString(const QString& custom)
{
    const QString defaults = QStringLiteral("public|private");
    return custom.isEmpty() ? defaults : custom + u'|' + defaults;
}

int ScanSpeedValue(int sliderPosition)
{
    // Reverses the slider: position 0 gives 100, 84 gives 16 and 100 gives 0.
    return std::abs(100 - sliderPosition);
}

QString SpeedLabelText(int sliderPosition)
{
    return QStringLiteral("Scan Speed - %1% - (%2)").arg(sliderPosition).arg(ScanSpeedValue(sliderPosition));
}

int LimitValue(const QString& text)
{
    // When ToInt32 gives no value, the limit becomes 0.
    return Conv::ToInt32(Conv::Val(text)).value_or(0);
}

std::optional<QString> LimitRangeMessage(const QString& text, int max)
{
    const double value = Conv::Val(text);
    // Compares the unrounded number: "0.5" is refused as below 1, and "64.4" is refused as above
    // 64.
    if (value < 1 || value > max)
        return QStringLiteral("Valid range is 1 to %1").arg(max);
    return std::nullopt;
}

} // namespace SettingsRules
