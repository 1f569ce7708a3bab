#pragma once
// What the program asks before it closes: whether to quit under running scans, and in developer
// mode whether to kill busy workers. A close that goes ahead settles the welcome file and marks the
// program as quitting; a cancelled one changes nothing.

#include <functional>

struct ProgramState;

namespace CloseQuestions {

// True when the close goes ahead. The running tasks are counted first; busy workers only in
// developer mode, once the first question is answered.
bool ConfirmClose(ProgramState& state, const std::function<int()>& countRunningTasks,
                  const std::function<int()>& countBusyWorkers);

} // namespace CloseQuestions
