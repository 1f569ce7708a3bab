#include "app/Form1.h"
#include "platform/shell/QtShell.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvelin"));
    QApplication::setApplicationName(QStringLiteral("Quarvelin"));

    QtShell shell;
    Shell::Install(&shell);

    auto* window = new Form1;
    shell.SetMainWindow(window);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    window->Form_Load(arguments);
    // The process ends in the window's shutdown sequence; this returns only if the event loop
    // ends some other way.
    return QApplication::exec();
}
