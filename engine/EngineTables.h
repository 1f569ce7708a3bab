#pragma once
// The engine's working tables and their columns: the scan groups (`ScanGroupQGrid`), the waiting
// tasks (`TQGrid`) and the running tasks (`TWGrid`), each task under the header row of its queue,
// and the diagnostic strip (`DarkBarStatsGrid`). Lookups go by key; queue sizes are child counts.
// Also the counter rule every engine cell follows: the number at the start of the text.

#include "core/Value.h"
#include "engine/ScanQueue.h"
#include "scanner/ProbeProtocol.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Grid;

namespace EngineTables {

// The queues in dispatch order of preference.
inline const QString HighPri = QStringLiteral("HighPri");
inline const QString LiveScans = QStringLiteral("LiveScans");
inline const QString StealthCheck = QStringLiteral("StealthCheck");
inline const std::array<QString, 3> Queues{HighPri, LiveScans, StealthCheck};
// The header row of the queue in both task tables.
const QString& QueueName(ScanQueue queue);

// ScanGroupQGrid
inline const QString SGQScanGroup = QStringLiteral("SGQScanGroup");
inline const QString SGQPingQueued = QStringLiteral("SGQPingQueued");
inline const QString SGQPingSweeping = QStringLiteral("SGQPingSweeping");
inline const QString SGQPingsDone = QStringLiteral("SGQPingsDone");
inline const QString SGARPCacheCnt = QStringLiteral("SGARPCacheCnt");
inline const QString SGARPCacheInvCnt = QStringLiteral("SGARPCacheInvCnt");
inline const QString SGQIPTotal = QStringLiteral("SGQIPTotal");
inline const QString SGQScansTimeout = QStringLiteral("SGQScansTimeout");
inline const QString SGQScansQueued = QStringLiteral("SGQScansQueued");
inline const QString SGQLiveQueued = QStringLiteral("SGQLiveQueued");
inline const QString SGQPresQueued = QStringLiteral("SGQPresQueued");
inline const QString SGQScansStarted = QStringLiteral("SGQScansStarted");
inline const QString SGQLiveDone = QStringLiteral("SGQLiveDone");
inline const QString SGQPresDone = QStringLiteral("SGQPresDone");
inline const QString SGQScansDone = QStringLiteral("SGQScansDone");
// Tasks of the group that failed for good: they end the group like finished ones but are not
// counted as done.
inline const QString SGQScansFailed = QStringLiteral("SGQScansFailed");
inline const QString SGQPingStartTime = QStringLiteral("SGQPingStartTime");
inline const QString SGQPingEndTime = QStringLiteral("SGQPingEndTime");
inline const QString SGQScansTimeDone = QStringLiteral("SGQScansTimeDone");
inline const QString SGQScansDur = QStringLiteral("SGQScansDur");

// TQGrid
inline const QString TQTarget = QStringLiteral("TQTarget");
inline const QString TQCRC = QStringLiteral("TQCRC");
inline const QString TQSub = QStringLiteral("TQSub");
inline const QString TQCase = QStringLiteral("TQCase");
inline const QString TQNBKey = QStringLiteral("TQNBKey");
inline const QString TQMastKey = QStringLiteral("TQMastKey");
inline const QString TQArgs = QStringLiteral("TQArgs");
// The number of the run whose progress counted the task when it was queued; empty when no run
// did (its group was in no run's count then). Only such a task's start and end count in a run.
inline const QString TQRun = QStringLiteral("TQRun");

// TWGrid
inline const QString TWSub = QStringLiteral("TWSub");
inline const QString TWID = QStringLiteral("TWID");
inline const QString TWTarget = QStringLiteral("TWTarget");
inline const QString TWDur = QStringLiteral("TWDur");
inline const QString TWIOPend = QStringLiteral("TWIOPend");
inline const QString TWStatus = QStringLiteral("TWStatus");
inline const QString TWStart = QStringLiteral("TWStart");
inline const QString TWCRC = QStringLiteral("TWCRC");
inline const QString TWCase = QStringLiteral("TWCase");
inline const QString TWNBKey = QStringLiteral("TWNBKey");
inline const QString TWMastKey = QStringLiteral("TWMastKey");
inline const QString TWArgs = QStringLiteral("TWArgs");
inline const QString TWErr = QStringLiteral("TWErr");
// TQRun, carried while the task runs.
inline const QString TWRun = QStringLiteral("TWRun");

// DarkBarStatsGrid
inline const QString DrkBarCol1 = QStringLiteral("DrkBarCol1");
inline const QString DrkBarCol2 = QStringLiteral("DrkBarCol2");
constexpr int DarkBarRows = 8;

// Task kinds: the scanner's methods that run them.
inline const QString& ProbeDev = ProbeProtocol::ProbeDev;
inline const QString& AsyncPing = ProbeProtocol::AsyncPing;

void InitScanGroupQGrid(Grid& scanGroupQGrid);
// TQGrid and TWGrid: columns, then the three queue header rows. The running table hides TWCRC
// outside developer mode.
void InitTQGrid(Grid& tqGrid);
void InitTWGrid(Grid& twGrid, bool developerMode);
void InitDarkBarStatsGrid(Grid& darkBarStatsGrid);

// The number at the start of a cell's text; an empty cell, a missing cell or a text without a
// leading number counts as 0.
double CellNumber(const Grid& grid, const QString& rowKey, const QString& col);

// The targets of the group's tasks in one queue of the running-task table, in table order.
QStringList RunningTargets(const Grid& twGrid, const QString& group, const QString& queue);

// The discovery record a task carries, as its TQArgs and TWArgs cells hold it: a shared copy that
// no one changes, moved between the tables with the task. The cell of a task without record is
// Empty; RecordIn gives nullopt for it and for any other value.
Value RecordCell(const DiscoveryRecord& record);
std::optional<DiscoveryRecord> RecordIn(const Value& cell);

// A queue's size: the child count of its header row.
int QueueCount(const Grid& table, const QString& queue);

} // namespace EngineTables
