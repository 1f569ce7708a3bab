#pragma once
// The rules behind the settings dialog, kept apart from its widgets.

#include <QString>
#include <optional>

namespace SettingsRules {

inline constexpr int InitialSpeedPosition = 84;
inline constexpr int LiveScanLimitMax = 64;
inline constexpr int PresenceScanLimitMax = 128;

// The community strings the scanner tries, in order: the custom one first when there is one.
QString ComposeCommunityString(const QString& custom);

// Slider position 0..100 to the scanner's speed value (a delay: 0 is fastest).
int ScanSpeedValue(int sliderPosition);
QString SpeedLabelText(int sliderPosition);

// A limit field's number by the leading-number rule ("12abc" is 12, "abc" is 0), rounded half to
// even. The message to show when it lies outside 1..max, or nullopt when it is fine.
int LimitValue(const QString& text);
std::optional<QString> LimitRangeMessage(const QString& text, int max);

} // namespace SettingsRules
