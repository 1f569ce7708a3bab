// The end of a run, the abort, and the fatal state.

#include "engine/RunControl.h"

#include "browser/NetBrowser.h"
#include "core/ActivityLogger.h"
#include "core/Clock.h"
#include "core/ProgramState.h"
#include "core/ProgramInfo.h"
#include "engine/DiscoveryIntakeLink.h"
#include "engine/EngineHost.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/PingSweepLink.h"
#include "engine/ScanGroupTable.h"
#include "engine/ScanSources.h"
#include "engine/TaskQueue.h"
#include "engine/TaskWork.h"
#include "engine/WorkerPool.h"
#include "platform/worker/AsyncControl.h"

using namespace EngineTables;

void RunControl::FinishScan()
{
    EndRun(Values.RunAborted ? QStringLiteral("Scan Aborted") : QStringLiteral("Scan Complete"));
}

void RunControl::EndRun(const QString& status)
{
    EngineState& v = Values;
    v.ScanRunning = false;
    v.CurrentGroupPrefix.clear();
    v.LastStartedGroup.clear();
    if (v.TotalTasksQueued > 0)
        ShowProgress();
    LegendStrip.SetCaption(EngineLook::RunStatus, status);
    EndGroupRows(status);
    Link.Host.AutowidthNetBrowser();
    ForgetRunCounts();
    EnableScanCommands();
    GroupTable.Clear();
    // A run the fatal state stopped leaves groups whose sweep never began: they are gone now.
    DecideRefreshCommands();
    v.RunAborted = false;
    emit RunEnded(status);
}

void RunControl::EndGroupRows(const QString& status)
{
    // Nothing scans any more. A network whose sweep found nobody lost its scan group when its
    // presence checks were queued, so no group completion wrote its row: the run's end does. So
    // it does for a network an abort or the fatal state took before its turn came, or before its
    // sweep started a probe: it would say "Queued" for good.
    Link.Browser.EndScanningGroups(status);
    Link.Sources.EndQueuedGroups(status);
}

void RunControl::EnableScanCommands()
{
    if (Values.SpiceworksPresent)
        Link.Host.SetCommandEnabled(QStringLiteral("Spiceworks16TBtn"), true);
    Link.Host.SetCommandEnabled(QStringLiteral("ScanRange16TB"), true);
    Link.Host.SetCommandEnabled(QStringLiteral("ScanAll16TB"), true);
}

void RunControl::FinishAbort()
{
    GroupTable.Clear();
    Values.AbortRequested = false;
    LegendStrip.SetFore(EngineLook::EngineCaption, EngineLook::StripText);
    LegendStrip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Scan Engine"));
    // Every task has ended, and with it every row's part in the abort.
    Link.Browser.EndAbortMarks();
    // No sweep is left either, nor a group waiting for one: a Refresh the abort cut short (its
    // sweep stopped, or dropped while it waited for the discovery worker) holds nothing back.
    DecideRefreshCommands();
    // The run ends now, with its own counts, before the scan commands come back: a scan the user
    // starts at once is a run of its own. Left open for a later tick, the run would take in the
    // new scan's groups (or be held open by a probe the user asked for during the abort) and end
    // "Scan Aborted" when they complete.
    if (Values.ScanRunning) {
        // A run the fatal state had stopped already says so.
        EndRun(Values.EngineOK ? QStringLiteral("Scan Aborted") : QStringLiteral("Scan Stopped"));
        // A probe the user asked for during the abort is left, outside any run: it can be
        // aborted in its turn.
        if (SomethingToAbort())
            OfferAbort();
        return;
    }
    // An abort outside any run (of probes the user asked for one address at a time, or of a scan
    // whose first tick had not come yet) has no end of run to follow: what the scan that never
    // started counted goes with it, and the commands the abort disabled come back now, Abort as a
    // finished run leaves it.
    ForgetRunCounts();
    EndGroupRows(QStringLiteral("Scan Aborted"));
    EnableScanCommands();
    Link.Host.SetCommandEnabled(QStringLiteral("AbortBtn"), true);
}

void RunControl::ForgetRunCounts()
{
    EngineState& v = Values;
    v.TotalTasksDone = v.TotalTasksQueued = v.TotalTasksFailed = 0;
    ++v.RunNumber;
    v.TotalIPsQueued = v.TotalIPsSwept = 0;
}

bool RunControl::CanAbort() const
{
    if (Link.Program.DeveloperMode)
        return true;
    if (Values.AbortRequested)
        return false;
    return SomethingToAbort();
}

bool RunControl::SomethingToAbort() const
{
    // A run can be stopped in any phase: while its groups sweep, while tasks wait, while they run.
    const int running = Tasks.Running().RowCount() - Values.HeaderRowCount;
    const int queued = Tasks.Waiting().RowCount() - Values.HeaderRowCount;
    return Values.ScanRunning || AnySweepRunning() || running > 0 || queued > 0;
}

void RunControl::OfferAbort()
{
    if (!Values.AbortRequested)
        Link.Host.SetCommandEnabled(QStringLiteral("AbortBtn"), true);
}

void RunControl::DecideRefreshCommands()
{
    const bool on = RefreshCommandsOn();
    if (RefreshShown == on)
        return;
    RefreshShown = on;
    Link.Host.SetRefreshCommandsEnabled(on);
}

bool RunControl::RefreshCommandsOn()
{
    if (Values.AbortRequested || AnySweepRunning() || GroupTable.AnySweepToBegin() || Peers.Intake->RowsWaiting())
        return false;
    // Every sweep is over, and its finds are in: a swept network without a probe now gets none
    // from its sweep any more. The look stops at the first network still holding one, so each end
    // of a probe costs the networks it lets go and one more, however many still hold probes.
    for (auto it = SweptGroups.begin(); it != SweptGroups.end(); it = SweptGroups.erase(it))
        if (Tasks.HoldsProbeOf(*it))
            return false;
    return true;
}

bool RunControl::AbortCommand()
{
    if (!CanAbort())
        return false;
    const bool second = Values.AbortRequested;
    Values.AbortRequested = true;
    LegendStrip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Aborting..."));
    LegendStrip.SetFore(EngineLook::EngineCaption, EngineLook::Alert);
    for (const char* key : {"AbortBtn", "ScanRange16TB", "ScanAll16TB"})
        Link.Host.SetCommandEnabled(QString::fromLatin1(key), false);
    // A Refresh could not sweep before the abort is over either; its end gives them back.
    DecideRefreshCommands();
    GroupTable.Clear();
    Peers.Sweep->AbortBtn_Click();
    for (const ScanQueue queue : {ScanQueue::LiveScans, ScanQueue::HighPri, ScanQueue::StealthCheck})
        Work.DropWaiting(queue, QStringLiteral("Aborting.."));

    const std::int64_t now = Clock::Current().NowMs();
    if (WorkerPool::DiscoveryCall& discovery = Pool.Discovery(); discovery.Active && discovery.AbortPostedAt == 0) {
        if (AsyncControl* worker = Pool.DWorker())
            worker->PostAbort();
        discovery.AbortPostedAt = now;
    }
    Pool.PostAbortToBusy(now, second, WorkerPool::AbortGraceMs);
    return true;
}

void RunControl::EnterFatalState(const QString& line)
{
    Values.EngineFatal = true;
    Values.EngineOK = false;
    Link.Log.AddListGridInfo(line, false, false);
    // Nothing will start any more: what waits is dropped, and the run ends once the running
    // tasks are done.
    Values.RunAborted = Values.ScanRunning;
    for (const ScanQueue queue : {ScanQueue::HighPri, ScanQueue::LiveScans, ScanQueue::StealthCheck})
        Work.DropWaiting(queue, QString());
}

void RunControl::ShowFatalState()
{
    if (LegendStrip.LegendLabel(EngineLook::EngineCaption).Caption != QStringLiteral("Fatal Error")) {
        Link.Log.AddListGridInfo(
            QStringLiteral("Fatal Error.  Please send this log to ") + ProgramInfo::SupportAddress(), false, false);
        LegendStrip.SetCaption(EngineLook::EngineCaption, QStringLiteral("Fatal Error"));
        LegendStrip.SetFore(EngineLook::EngineCaption, EngineLook::Alert);
    }
    if (MasterTimer.isActive() && Values.MasterInterval >= 100)
        LegendStrip.SetLabelVisible(EngineLook::EngineCaption,
                                    !LegendStrip.LegendLabel(EngineLook::EngineCaption).Visible);
}

bool RunControl::AnySweepRunning() const
{
    return Peers.Sweep->PingSweepRunning() || Pool.Discovery().Active;
}
