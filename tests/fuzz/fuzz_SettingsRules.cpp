// The settings dialog's limit fields take typed text. A field that passes the range check holds a
// number within 1..max, and the value the program then uses is that number rounded, still within
// 1..max; a field that fails gets the message naming the range. The speed slider's values stay
// within 0..100 and its label shows both numbers. A custom community string goes first, the
// defaults always follow.
//
// The input is the limit field's text; its first bytes also choose the slider position and the
// custom community string.

#include "FuzzInput.h"

#include "app/SettingsRules.h"
#include "core/Conversions.h"

#include <cmath>

namespace {

void CheckLimit(const QString& text, int max)
{
    const auto message = SettingsRules::LimitRangeMessage(text, max);
    const int value = SettingsRules::LimitValue(text);
    const double number = Conv::Val(text);
    if (!message) {
        FuzzInput::Require(std::isfinite(number) && number >= 1 && number <= max, "an accepted field is within range");
        FuzzInput::Require(value >= 1 && value <= max, "an accepted field gives a limit within range");
        FuzzInput::Require(std::abs(value - number) <= 0.5, "the limit is the number rounded");
    } else {
        FuzzInput::Require(*message == QStringLiteral("Valid range is 1 to %1").arg(max), "the message names the range");
    }
    // The leading number decides: the text cut after it reads the same.
    FuzzInput::Require(SettingsRules::LimitValue(text + u'z') == value, "text after the number is ignored");
    if (!std::isfinite(number) || number >= 2147483647.5 || number < -2147483648.5)
        FuzzInput::Require(value == 0, "a number beyond the integers gives 0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const QString& text : {FuzzInput::AsUtf8(data, size), FuzzInput::AsLatin1(data, size)}) {
        CheckLimit(text, SettingsRules::LiveScanLimitMax);
        CheckLimit(text, SettingsRules::PresenceScanLimitMax);
    }

    const int position = size > 0 ? data[0] % 101 : SettingsRules::InitialSpeedPosition;
    const int speed = SettingsRules::ScanSpeedValue(position);
    FuzzInput::Require(speed >= 0 && speed <= 100 && speed == 100 - position, "speed runs from 100 down to 0");
    FuzzInput::Require(SettingsRules::SpeedLabelText(position)
                           == QStringLiteral("Scan Speed - %1% - (%2)").arg(position).arg(speed),
                       "the label shows the position and the speed");

    const QString custom = FuzzInput::AsUtf8(data, size);
    const QString communities = SettingsRules::ComposeCommunityString(custom);
    FuzzInput::Require(communities.endsWith(QStringLiteral("public|private")), "the defaults always follow");
    FuzzInput::Require(custom.isEmpty() ? communities == u"public|private" : communities.startsWith(custom + u'|'),
                       "a custom string goes first");
    return 0;
}
