/*
 * Asks before an update check made on demand and then runs that check. Text measures the time
 * since the last check in whole minutes and returns a question only under two hours. CheckOnDemand
 * shows that question, calls the update service, and reports when nothing new was found.
 */
#include "commands/UpdateQuestion.h"

#include "commands/CommandServices.h"
#include "core/Shell.h"

#include <cmath>
#include <cstdint>

namespace UpdateQuestion {

namespace {

// Minutes at or after two hours ask nothing.
constexpr std::int64_t QuietAfterMinutes = 120;

std::int64_t WholeMinutes(OleDate date)
{
    // The value is multiplied by 24 and by 60, so it counts days; half a day, 0.5, gives 720
    // minutes. The tiny addition stops a time stored a hair below a whole minute from flooring to
    // the minute before.
    return static_cast<std::int64_t>(std::floor(date.Value() * 24.0 * 60.0 + 1e-9));
}

} // namespace

QString Text(OleDate lastCheck, OleDate now, bool betaLine)
{
    // The absolute value ignores which time is later. For example, 10:05:59 and 10:07:00 cut to
    // 10:05 and 10:07, which gives 2 minutes.
    const std::int64_t minutes = std::llabs(WholeMinutes(now) - WholeMinutes(lastCheck));
    if (minutes >= QuietAfterMinutes)
        return QString();
    const QString first = minutes == 0 ? QStringLiteral("It's been less than a minute since the last web update check.")
                                       : QStringLiteral("It's been %1 minutes since the web update check.").arg(minutes);
    const QString beta = betaLine
                             ? QStringLiteral("\r\n(This beta currently checks for updates every time it's started)")
                             : QString();
    return first + beta + QStringLiteral("\r\n\r\nDo you want to check again so soon?");
}

void CheckOnDemand(UpdateService& updates, OleDate now, bool betaLine)
{
    const QString question = Text(updates.LastUpdateCheck(), now, betaLine);
    // The question is shown only under two hours. Any answer but Yes skips both the check and the
    // "nothing found" message.
    if (!question.isEmpty()
        && Shell::Current().ShowMessage(question, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // A false result from the service is reported as no new update. The empty argument differs
    // from the "News" that the news button passes.
    if (!updates.CheckWebUpdate(QString()))
        Shell::Current().ShowMessage(QStringLiteral("No new update found."), MessageIcon::Information,
                                     MessageButtons::Ok);
}

} // namespace UpdateQuestion
