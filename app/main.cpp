#include "app/Form1.h"
#include "app/Program.h"
#include "core/InstalledLayout.h"
#include "platform/shell/QtShell.h"
#include "scanner/clsScanner.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvelin"));
    QApplication::setApplicationName(QStringLiteral("Quarvelin"));

    // The workers host our scanner; the engine creates it by its ProgID.
    clsScanner::Register();

    QtShell shell;
    Shell::Install(&shell);

    // An installed program's writable files come from its installed copies on the first start;
    // what cannot be copied is reported by the start-up step that misses it.
    QString seedError;
    if (!InstalledLayout::PrepareProgramFolder(&seedError))
        qWarning("%s", qPrintable(seedError));

    Program program;
    shell.SetMainWindow(&program.Window());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    program.Form_Load(arguments);
    // The process ends in the shutdown sequence; this returns only if the event loop ends some
    // other way.
    return QApplication::exec();
}
