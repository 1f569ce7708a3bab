// The trace of the main toolbar's clicks: one line per click with position, key and pressed state,
// in the "quarvelin.ui" logging category, and nothing while that category is off.

#include "commands/MainToolbarCommands.h"
#include "commands/UITrace.h"

#include "support/CommandFakes.h"
#include "support/ScriptedShell.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

// This is global because a Qt message handler is a plain function with no place for state.
QStringList TraceLines;

void KeepTraceLines(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Only the trace category is kept, so other log output during the test is ignored.
    if (context.category && QLatin1String(context.category) == QLatin1String("quarvelin.ui"))
        TraceLines << message;
}

} // namespace

TEST(UITrace, MainToolbarClicksAreTracedWhenTheCategoryIsOn)
{
    ScriptedShell shell;
    BuiltBars built(true);
    RecordingScans scans;
    RecordingWindow window;
    RecordingUpdates updates;
    KeyedToolbar& bar = built.Bars.MainToolbar32();
    MainToolbarCommands main{{bar, scans, window, updates, [] {}}};
    // The previous handler is restored at the end, so later tests log as before.
    const QtMessageHandler previous = qInstallMessageHandler(KeepTraceLines);
    TraceLines.clear();

    struct Case {
        const char* Key;
        bool Checked;
        bool TraceOn;
        const char* Line; // nullptr: no line
    };
    // %1 becomes the button's index on the bar, and the pressed state is written True or False.
    // The third case repeats the second with the category off and expects no line.
    const Case cases[] = {
        {"PauseQ", true, true, "MainToolbar32Key ButtonClick:\t%1,Key=PauseQ,Checked=True"},
        {"Reports", false, true, "MainToolbar32Key ButtonClick:\t%1,Key=Reports,Checked=False"},
        {"Reports", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        QLoggingCategory::setFilterRules(c.TraceOn ? u"quarvelin.ui.debug=true"_qs : u"quarvelin.ui.debug=false"_qs);
        TraceLines.clear();
        const QString key = QString::fromLatin1(c.Key);
        // Reports is never checked, so its line shows False.
        if (c.Checked)
            bar.SetChecked(key, true);
        main.ButtonClick(bar.Index(key));
        if (c.Line)
            EXPECT_EQ(TraceLines, QStringList{QString::fromLatin1(c.Line).arg(bar.Index(key))});
        else
            EXPECT_TRUE(TraceLines.isEmpty());
    }
    // Empty rules drop the filter set by the loop.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}
