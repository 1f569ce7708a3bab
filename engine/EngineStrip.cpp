/*
 * Keeps the strip's label and indicator state. Each setter except SetTag emits its change signal
 * only when the value really changes, so listeners hear only of real changes.
 */
#include "engine/EngineStrip.h"

EngineStrip::EngineStrip()
{
    // Indicators start in the same colour as EngineLook's LightOff and labels in the same colour
    // as its StripText.
    Indicators.fill(QColor(50, 65, 80));
    for (Label& label : Labels)
        label.Fore = QColor(154, 174, 202);
}

void EngineStrip::SetCaption(int index, const QString& caption)
{
    // at() throws std::out_of_range for an index outside 0..LabelCount-1 instead of writing past
    // the array.
    Label& label = Labels.at(static_cast<std::size_t>(index));
    if (label.Caption == caption)
        return;
    label.Caption = caption;
    emit LabelChanged(index);
}

void EngineStrip::SetFore(int index, const QColor& colour)
{
    Label& label = Labels.at(static_cast<std::size_t>(index));
    if (label.Fore == colour)
        return;
    label.Fore = colour;
    emit LabelChanged(index);
}

void EngineStrip::SetLabelVisible(int index, bool visible)
{
    Label& label = Labels.at(static_cast<std::size_t>(index));
    if (label.Visible == visible)
        return;
    label.Visible = visible;
    emit LabelChanged(index);
}

void EngineStrip::SetTag(int index, const QString& tag)
{
    // A tag is stored without emitting LabelChanged, even when it changes.
    Labels.at(static_cast<std::size_t>(index)).Tag = tag;
}

void EngineStrip::SetIndicator(int index, const QColor& colour)
{
    QColor& current = Indicators.at(static_cast<std::size_t>(index));
    if (current == colour)
        return;
    current = colour;
    emit IndicatorChanged(index);
}
