// "Import IP Ranges" with a long address list, as the user does it: the started program, its
// window off screen, the File menu's item, the file dialog answered with a generated list. Each
// list names its networks' addresses twice and has blank and comment lines between them, as lists
// taken from other tools do. Prints the time from the click to the summary shown (the events the
// window has queued by then handled too) for 1,000, 10,000 and 65,536 networks (or the numbers
// given as arguments), and fails when a summary does not say that every network was added.

#include "app/CommandBinding.h"
#include "app/Program.h"
#include "commands/CommandBars.h"
#include "support/ScriptedShell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Networks 10.a.b.0/24 in order; per network its .1, a second address of it, and every other one a
// blank or comment line: about 160,000 lines for 65,536 networks.
QByteArray AddressList(int networks)
{
    QByteArray text;
    for (int i = 0; i < networks; ++i) {
        const QByteArray prefix = "10." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256) + '.';
        text += prefix + "1\r\n" + prefix + QByteArray::number(2 + i % 250) + "\r\n";
        if (i % 2 == 1)
            text += i % 4 == 1 ? "\r\n" : "# site " + QByteArray::number(i) + "\r\n";
    }
    return text;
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
    QTemporaryDir lists;

    QList<int> counts{1000, 10000, 65536};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts << QByteArray(argv[i]).toInt();
    }
    int failures = 0;
    for (const int networks : counts) {
        if (networks < 1 || networks > 65536)
            return 2;
        const QString path = lists.filePath(QStringLiteral("ranges-%1.txt").arg(networks));
        QFile file(path);
        const QByteArray text = AddressList(networks);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return 2;
        file.close();

        ScriptedShell shell;
        Program program;
        program.ScanEngineCalls().EndProcess = [] {};
        if (!program.Form_Load({}))
            return 2;
        QCoreApplication::processEvents();
        KeyedMenu& menu = program.CommandLinksOf()->Bars()->Menu();
        shell.DialogAnswers = {path};

        QElapsedTimer t;
        t.start();
        menu.Click(menu.IndexOf(QStringLiteral("MenuLoad")));
        QCoreApplication::processEvents();
        const double seconds = t.nsecsElapsed() / 1e9;

        const QString expected = QStringLiteral("%1 networks were added to the scan sources.").arg(networks);
        const bool shown = !shell.Messages.isEmpty() && shell.Messages.last().Text.startsWith(expected);
        failures += shown ? 0 : 1;
        std::printf("import of %6d networks (%7lld lines): %8.3f s, summary %s\n", networks,
                    static_cast<long long>(text.count('\n')), seconds, shown ? "shown" : "NOT shown");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
