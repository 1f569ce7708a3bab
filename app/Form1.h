#pragma once
// The main window: the root object of the program.

#include <QMainWindow>

class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
};
