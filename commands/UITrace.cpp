/*
 * Defines the trace category, with debug output off by default, and writes each text without
 * quotes.
 */
#include "commands/UITrace.h"

Q_LOGGING_CATEGORY(QuarvelinUI, "quarvelin.ui", QtWarningMsg)

void TraceUIEvent(const QString& text)
{
    qCDebug(QuarvelinUI).noquote() << text;
}
