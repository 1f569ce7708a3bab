#include "engine/TaskQueue.h"

#include "engine/EngineTables.h"

TaskQueue::TaskQueue()
{
    WaitingTasks.setObjectName(QStringLiteral("TQGrid"));
    RunningTasks.setObjectName(QStringLiteral("TWGrid"));
}

void TaskQueue::CreateTables(bool developerMode)
{
    EngineTables::InitTQGrid(WaitingTasks);
    EngineTables::InitTWGrid(RunningTasks, developerMode);
}

bool TaskQueue::WaitFirst(int runningRow)
{
    using namespace EngineTables;
    const QString taskKey = RunningTasks.CellText(runningRow, TWCRC).value_or(QString());
    if (WaitingTasks.RowIndex(taskKey) != 0)
        return true;
    const int header = WaitingTasks.RowIndex(RunningTasks.RowKey(RunningTasks.RowParent(runningRow)));
    const int row = header > 0 ? WaitingTasks.AddRow(taskKey, header) : 0;
    if (row == 0)
        return false;
    const std::pair<const QString*, const QString*> copies[] = {
        {&TWCase, &TQCase}, {&TWMastKey, &TQMastKey}, {&TWNBKey, &TQNBKey}, {&TWSub, &TQSub},
        {&TWTarget, &TQTarget}, {&TWArgs, &TQArgs}, {&TWRun, &TQRun}};
    for (const auto& [from, to] : copies)
        if (std::optional<Value> v = RunningTasks.CellValue(runningRow, *from); v && !v->IsEmpty())
            WaitingTasks.SetCellValue(row, *to, *v);
    WaitingTasks.SetCellValue(row, TQCRC, Value(taskKey));
    WaitingTasks.SetRowTag(row, RunningTasks.RowTag(runningRow).value_or(Value()));
    // First in its queue: it runs before every task that waited there.
    const int first = WaitingTasks.RowChild(header, 1);
    if (first > 0 && first != row)
        WaitingTasks.MoveRow(row, first);
    return true;
}

bool TaskQueue::Holds(const QString& taskKey) const
{
    return RunningTaskKeys.Exists(taskKey) || WaitingTasks.RowIndex(taskKey) > 0;
}

bool TaskQueue::HoldsProbeOf(const QString& group) const
{
    using namespace EngineTables;
    const auto holds = [&](const Grid& table, const QString& kindCol, const QString& groupCol) {
        for (const QString& queue : Queues) {
            const int header = table.RowIndex(queue);
            for (int n = 1; n <= table.RowChildCount(header); ++n) {
                const int row = table.RowChild(header, n);
                if (table.CellText(row, groupCol) == group && table.CellText(row, kindCol) == ProbeDev)
                    return true;
            }
        }
        return false;
    };
    return holds(RunningTasks, TWSub, TWCase) || holds(WaitingTasks, TQSub, TQCase);
}

void TaskQueue::MarkRunning(const QString& taskKey)
{
    RunningTaskKeys.Add(Value(taskKey), taskKey);
}

void TaskQueue::MarkNotRunning(const QString& taskKey)
{
    RunningTaskKeys.Remove(taskKey);
}

int TaskQueue::CountFailure(const QString& taskKey)
{
    return ++Failures[taskKey.toCaseFolded()];
}

void TaskQueue::ForgetFailures(const QString& taskKey)
{
    Failures.remove(taskKey.toCaseFolded());
}
