#pragma once
// The trace of what the user does with the toolbars and menus: one line per event, written to
// the logging category "quarvelin.ui" at debug level. It is off unless switched on
// (QT_LOGGING_RULES="quarvelin.ui.debug=true"), so it costs nothing in normal use and never
// reaches the activity log.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(QuarvelinUI)

void TraceUIEvent(const QString& text);
