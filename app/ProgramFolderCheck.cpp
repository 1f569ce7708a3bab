/*
 * Resolves the program folder through FolderWalk and hands its real path to ProgramInfo before any
 * file there is opened. Walk turns the walk's outcome into a Finding: a full real path, a real
 * path with the missing remainder appended, or an empty path with the reason for the refusal.
 * TakeProgramFolder records that finding, ends start-up with a message on refusal, and otherwise
 * prepares the installed layout.
 */
#include "app/ProgramFolderCheck.h"

#include "core/InstalledLayout.h"
#include "core/ProgramInfo.h"
#include "core/Shell.h"
#include "platform/kernelobj/FolderWalk.h"

namespace ProgramFolderCheck {

Finding Walk(const QString& named)
{
    FolderWalk walk;
    QString missing;
    if (walk.FollowAsNamed(named, &missing))
        return {walk.Path(), {}};
    // FollowAsNamed failed without naming a missing part, so the walk refused a level: Real stays
    // empty and Problem carries the walk's reason.
    if (missing.isEmpty())
        return {{}, walk.Problem()};
    const QString reached = walk.Path();
    // Joins with exactly one slash: reached "/srv/home/x" with missing "data" gives
    // "/srv/home/x/data", and reached "/" gives "/data".
    return {reached.endsWith(u'/') ? reached + missing : reached + u'/' + missing, {}};
}

StepStatus TakeProgramFolder()
{
    const QString named = ProgramInfo::NamedProgramFolder();
    const Finding found = Walk(named);
    // Recorded before the refusal check, so a refused folder leaves ProgramInfo with an empty real
    // path and no folder at all.
    ProgramInfo::UseProgramFolder(named, found.Real);
    if (found.Real.isEmpty()) {
        Shell::Current().ShowMessage(
            QStringLiteral("Quarvelin cannot use its folder %1: %2.\r\n\r\nA link on the way to that folder is "
                           "followed only when it is yours or the system's and stands in a folder nobody else may "
                           "write, and in a folder anyone may add to, such as /tmp, only a folder of yours or the "
                           "system's is used.")
                .arg(named, found.Problem),
            MessageIcon::Warning, MessageButtons::Ok);
        return StepStatus::EndProgram();
    }
    // An installed program's writable files come from its installed copies on the first start;
    // what cannot be copied is reported by the start-up step that misses it.
    QString seedError;
    // A failed preparation is only logged as a warning; start-up still goes on as done.
    if (!InstalledLayout::PrepareProgramFolder(&seedError))
        qWarning("%s", qPrintable(seedError));
    return StepStatus::Done();
}

} // namespace ProgramFolderCheck
