#include "app/Form1.h"

#include "core/ProgramInfo.h"

Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(ProgramInfo::Caption());
    resize(1280, 800);
}
