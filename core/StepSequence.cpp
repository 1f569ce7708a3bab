/*
 * Runs each step in order, turning any exception into a failed status, so a throwing step is
 * treated like one reporting failure. Failures are logged only when a logger is given, and only an
 * EndProgram status stops the loop early, returning that step's name.
 */
#include "core/StepSequence.h"

#include "core/ActivityLogger.h"

#include <exception>

QStringList StepSequence::Names() const
{
    QStringList names;
    for (const Step& step : Steps)
        names << step.Name;
    return names;
}

QString StepSequence::Run(ActivityLogger* log, QStringList& ran) const
{
    for (const Step& step : Steps) {
        // The name is recorded before the step runs, so a step that throws or ends the program is
        // still listed in ran.
        ran << step.Name;
        StepStatus status;
        try {
            status = step.Run();
        } catch (const std::exception& error) {
            status = StepStatus::Failed(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            status = StepStatus::Failed(QStringLiteral("unknown error"));
        }
        if (status.Outcome == StepStatus::Kind::EndProgram)
            return step.Name;
        if (status.Outcome == StepStatus::Kind::Failed && log) {
            // The log itself may be what failed; a second failure must not end the sequence.
            try {
                log->AddListGridInfo(QStringLiteral("%1 step %2 failed: %3").arg(Title, step.Name, status.Reason),
                                     true, true);
            } catch (...) {
            }
        }
    }
    return {};
}
