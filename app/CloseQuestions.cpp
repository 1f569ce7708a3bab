#include "app/CloseQuestions.h"

#include "core/ConfigFile.h"
#include "core/FileHelpers.h"
#include "core/ProgramState.h"
#include "core/Shell.h"

namespace CloseQuestions {

bool ConfirmClose(ProgramState& state, const std::function<int()>& countRunningTasks,
                  const std::function<int()>& countBusyWorkers)
{
    // Every kind of running task counts: quitting under a busy scan risks the asset database.
    const int running = countRunningTasks();
    if (running > 0) {
        const QString text = QStringLiteral("There are %1 scans still running.\r\n\r\n"
                                            "Quitting while scans are running in the beta is currently disabled to "
                                            "prevent database corruption.\r\n\r\n"
                                            "Are you sure you want to quit and kill all threads?")
                                 .arg(running);
        if (Shell::Current().ShowMessage(text, MessageIcon::Warning, MessageButtons::YesNoCancel) != MessageAnswer::Yes)
            return false;
    }
    if (state.DeveloperMode) {
        const int busy = countBusyWorkers();
        if (busy >= 1
            && Shell::Current().ShowMessage(QStringLiteral("%1 busy threads, do you want to kill them all?").arg(busy),
                                            MessageIcon::None, MessageButtons::YesNo)
                   == MessageAnswer::No)
            return false;
    }
    // The welcome file is settled only once the close goes ahead: a cancelled close keeps it.
    if (!state.Settings.WelcomeShowFlag)
        FileHelpers::KillFile(ConfigFile::WelcomePath());
    else if (!state.Settings.WelcomeText.isEmpty())
        ConfigFile::SaveWelcomeText(state.Settings.WelcomeText);
    state.AppQuitting = true;
    return true;
}

} // namespace CloseQuestions
