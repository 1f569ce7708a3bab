#pragma once
// The start of a benchmark that runs in the network lab: it enters the lab's scanner namespace
// while it is the only thread, so every thread and child process started later sends its packets
// inside the lab, checks that it really is there, and that it may open a raw ICMP socket.

#include "platform/icmp/IcmpService.h"
#include "support/Lab.h"

#include <QString>
#include <QtGlobal>

#include <net/if.h>

#include <cmath>
#include <cstdio>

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
