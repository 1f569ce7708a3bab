#pragma once
// The start of a benchmark that runs in the network lab: it enters the lab's scanner namespace
// while it is the only thread, so every thread and child process started later sends its packets
// inside the lab, checks that it really is there, and that it may open a raw ICMP socket. Also what
// its timed parts share (namespace LabBench): waiting on the event loop, a cold neighbour table,
// and the printed figures.

#include "platform/icmp/IcmpService.h"
#include "platform/netinfo/NeighbourTable.h"
#include "support/Lab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

#include <net/if.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>

// 0 when the benchmark may run; else the exit code, after saying why on stderr. Also lets Qt draw
// off screen unless told otherwise.
inline int EnterLabForBenchmark(const QString& labInterface)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!Lab::EnterScannerNamespace()) {
        std::fprintf(stderr, "refusing to run: %s\n", Lab::SkipReason().c_str());
        return 2;
    }
    if (::if_nametoindex(qPrintable(labInterface)) == 0) {
        std::fprintf(stderr, "refusing to run: entered %s but it has no interface %s; is this the lab?\n",
                     Lab::ScannerNamespace, qPrintable(labInterface));
        return 2;
    }
    return 0;
}

// Call once the application object exists.
inline int RequireRawIcmp()
{
    IcmpService probe(IcmpService::Preference::RawOnly);
    if (!probe.IsValid()) {
        std::fprintf(stderr, "no raw ICMP socket may be opened here (errno %d): run it as root\n", probe.OpenErrno());
        return 1;
    }
    return 0;
}

// 0 when the asset database the benchmark copies has been built; else 1, after saying so.
inline int RequireAssetDatabase(const char* path)
{
    if (!QFile::exists(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "%s is not built (ninja quarvelin_program_files)\n", path);
        return 1;
    }
    return 0;
}

// The last lines of a benchmark: "ratio <name> <the peer's time divided by ours>", or "-" when
// either was not measured.
inline void PrintRatio(const char* name, double peerSeconds, double ourSeconds)
{
    if (std::isnan(peerSeconds) || std::isnan(ourSeconds) || ourSeconds <= 0)
        std::printf("ratio %s -\n", name);
    else
        std::printf("ratio %s %.2f\n", name, peerSeconds / ourSeconds);
    std::fflush(stdout);
}

namespace LabBench {

inline constexpr double NotMeasured = std::numeric_limits<double>::quiet_NaN();

// Runs the event loop until done() holds or the limit passes; done() is asked again after every
// batch of events. The loop sleeps while nothing happens (a tick wakes it to look at the limit), so
// it takes no core from the workers.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    QTimer tick;
    tick.start(20);
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Between two measured parts, off the clock: the previous part's stragglers die out.
inline void Quiet(int ms)
{
    QElapsedTimer t;
    t.start();
    WaitUntil([&t, ms] { return t.elapsed() >= ms; }, ms + 100);
}

// Empties the neighbour entries of both lab networks, so the next part starts cold.
inline void ColdNeighbourTable()
{
    NeighbourTable::DeleteNetwork(Lab::Net(0));
    NeighbourTable::DeleteNetwork(Lab::Empty(0));
}

inline void Print(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

inline QString Seconds(double seconds)
{
    return std::isnan(seconds) ? QStringLiteral("     -") : QString::asprintf("%6.3f", seconds);
}

inline QString Mean(double value)
{
    return std::isnan(value) ? QStringLiteral("   -") : QString::asprintf("%4.1f", value);
}

// "  <label> <seconds> s  mean facts <mean>", then each note that is not empty.
inline void PrintFigures(const QString& label, double seconds, double meanFacts, const QStringList& notes = {})
{
    QString text = QStringLiteral("  %1 %2 s  mean facts %3").arg(label.leftJustified(38), Seconds(seconds), Mean(meanFacts));
    for (const QString& note : notes)
        if (!note.isEmpty())
            text += QStringLiteral("  ") + note;
    Print(text);
}

// A line for each of the lab's daemons that is not installed here: the figures lack its facts.
inline void PrintMissingServices()
{
    for (const auto& [service, name] :
         {std::pair{Lab::Service::Nmbd, "nmbd"}, std::pair{Lab::Service::Snmpd, "snmpd"},
          std::pair{Lab::Service::Sshd, "sshd"}, std::pair{Lab::Service::Dnsmasq, "dnsmasq"}})
        if (const std::string missing = Lab::MissingService(service); !missing.empty())
            Print(QStringLiteral("note: the lab runs no %1 (%2)")
                      .arg(QString::fromLatin1(name), QString::fromStdString(missing)));
}

} // namespace LabBench
