// Time from creating the main window to the window shown, against a bare QMainWindow shown in the
// same run. Runs on the offscreen platform with the build's program folder; message boxes go to
// standard error.

#include "app/Program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QUARVELIN_HOME"))
        qputenv("QUARVELIN_HOME", QUARVELIN_PROGRAM_DIR);
    QApplication app(argc, argv);
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());

    constexpr int Runs = 7;
    std::vector<double> ours, bare;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        {
            QMainWindow window;
            window.setWindowTitle(QStringLiteral("baseline"));
            window.show();
            QCoreApplication::processEvents();
            bare.push_back(t.nsecsElapsed() / 1e6);
        }
        t.restart();
        {
            Program program;
            program.ScanEngineCalls().EndProcess = [] {};
            program.Form_Load({});
            QCoreApplication::processEvents();
            ours.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double oursMs = Median(ours);
    const double bareMs = Median(bare);
    std::printf("start-up to window shown: %.1f ms (median of %d); bare QMainWindow: %.1f ms\n", oursMs, Runs, bareMs);
    std::printf("startup_ms %.1f\n", oursMs);
    std::printf("ratio bare_window_vs_startup %.3f\n", bareMs / oursMs);
    return 0;
}
