#include "app/Form1.h"
#include "app/Program.h"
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

    Program program;
    shell.SetMainWindow(&program.Window());
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    program.Form_Load(arguments);
    // The process ends in the shutdown sequence; this returns only if the event loop ends some
    // other way.
    return QApplication::exec();
}
