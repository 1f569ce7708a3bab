#pragma once
// Runs another tool (nmap, arp-scan) to its exit for a benchmark, timed from process start, as a
// user running it would see it. A tool that fails to start, runs past the limit (it is killed) or
// exits with an error leaves a failure text; its standard output is handed back either way.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TimedToolRun {
    double Seconds = -1; // -1 when it did not run to its end
    QString Output;
    QString Failure;
};

inline TimedToolRun RunTimedTool(const QString& program, const QStringList& arguments, int limitMs)
{
    TimedToolRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        run.Failure = QStringLiteral("did not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(5000);
        run.Failure = QStringLiteral("still running after %1 s; stopped").arg(limitMs / 1000);
        return run;
    }
    run.Seconds = double(clock.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        run.Failure = QStringLiteral("exit code %1: %2").arg(process.exitCode()).arg(error.section(u'\n', 0, 0));
    }
    run.Output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}
