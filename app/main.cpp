#include "app/Form1.h"
#include "platform/shell/QtShell.h"

#include "core/ProgramInfo.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quarvelin"));
    QApplication::setApplicationName(QStringLiteral("Quarvelin"));

    QtShell shell;
    Shell::Install(&shell);

    Form1 window;
    shell.SetMainWindow(&window);
    window.show();
    const int code = QApplication::exec();
    Shell::Install(nullptr);
    return code;
}
