#include "app/Form1.h"
#include "app/Program.h"
#include "platform/shell/QtShell.h"
#include "scanner/clsScanner.h"

#include <QApplication>
#include <QGuiApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvelin"));
    QApplication::setApplicationName(QStringLiteral("Quarvelin"));

    // The workers host our scanner; the engine creates it by its ProgID.
    clsScanner::Register();

    // On a platform nobody sees (offscreen, minimal) a message box would wait for good for a click:
    // messages go to standard error there, as they do without any shell.
    QtShell shell;
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen" && platform != u"minimal")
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
