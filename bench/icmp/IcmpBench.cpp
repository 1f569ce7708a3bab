// Echo throughput: IcmpService with 128 requests in flight against fping, both pinging 127.0.0.1 to
// 127.0.0.254 (every address of 127/8 answers on Linux) for the same number of rounds, timed in the
// same run. Only loopback is ever pinged; run it inside "unshare --net" with loopback up all the same.
//
//   quarvelin_bench_icmp [rounds]        (default 20)
//
// The last line is "ratio icmp_vs_fping <fping's time divided by ours>".

#include "platform/icmp/IcmpService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int FirstHost = 1;
constexpr int LastHost = 254;
constexpr int HostCount = LastHost - FirstHost + 1;
constexpr std::size_t InFlightLimit = 128;
constexpr int TimeoutMs = 1000;

struct Timing {
    double Seconds = 0;
    long Answered = 0;
};

// One round: every host once, never more than 128 requests out; returns when all have completed.
long OneRound(IcmpService& service)
{
    long answered = 0;
    int completed = 0;
    int next = FirstHost;
    const QByteArray payload(56, 'q'); // fping's default data size
    auto sendMore = [&] {
        while (next <= LastHost && service.InFlight() < InFlightLimit) {
            service.SendEcho(0x7F000000u | std::uint32_t(next), payload, TimeoutMs, std::uint64_t(next));
            ++next;
        }
    };
    const auto connection = QObject::connect(&service, &IcmpService::EchoCompleted, [&](const IcmpEchoReply& reply) {
        ++completed;
        if (reply.Status == IcmpStatus::Success)
            ++answered;
        sendMore();
    });
    sendMore();
    while (completed < HostCount)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    return answered;
}

Timing TimeService(IcmpService& service, int rounds)
{
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round)
        timing.Answered += OneRound(service);
    timing.Seconds = double(clock.nsecsElapsed()) / 1e9;
    return timing;
}

// fping at its fastest: no gap between sends (-i 0), each target pinged `rounds` times 1 ms apart.
Timing TimeFping(const QString& fping, int rounds)
{
    QStringList arguments = {"-q", "-4", "-b", "56", "-i", "0", "-p", "1", "-t", QString::number(TimeoutMs),
                             "-c", QString::number(rounds), "-g", "127.0.0.1", "127.0.0.254"};
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(fping, arguments);
    process.waitForFinished(120000);
    Timing timing;
    timing.Seconds = double(clock.nsecsElapsed()) / 1e9;
    // Summary lines on standard error: "127.0.0.1 : xmt/rcv/%loss = 20/20/0%, ..."
    static const QRegularExpression summary(R"(xmt/rcv/%loss = (\d+)/(\d+)/)");
    auto matches = summary.globalMatch(QString::fromLocal8Bit(process.readAllStandardError()));
    while (matches.hasNext())
        timing.Answered += matches.next().captured(2).toLong();
    return timing;
}

void Print(const char* name, const Timing& timing, int rounds)
{
    const long sent = long(rounds) * HostCount;
    std::printf("%-12s %8.3f s  %8ld/%ld replies  %10.0f echoes/s\n", name, timing.Seconds, timing.Answered, sent,
                timing.Seconds > 0 ? double(sent) / timing.Seconds : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    IcmpService service;
    if (!service.IsValid()) {
        std::printf("no ICMP socket may be opened here (errno %d); nothing measured\n", service.OpenErrno());
        return 0;
    }
    const QString fping = QStandardPaths::findExecutable("fping");
    std::printf("IcmpService (%s socket, %zu in flight) and fping, %d rounds over 127.0.0.%d-%d\n",
                service.Kind() == IcmpService::SocketKind::Raw ? "raw" : "datagram", InFlightLimit, rounds, FirstHost,
                LastHost);

    OneRound(service); // warm-up: first-use costs of the socket and the event loop
    const Timing ours = TimeService(service, rounds);
    Print("IcmpService", ours, rounds);
    if (fping.isEmpty()) {
        std::printf("fping not found: no comparison\n");
        return 0;
    }
    const Timing theirs = TimeFping(fping, rounds);
    Print("fping", theirs, rounds);
    std::printf("ratio icmp_vs_fping %.2f\n", ours.Seconds > 0 ? theirs.Seconds / ours.Seconds : 0.0);
    return 0;
}
