#pragma once
// The engine's debug view: its working tables (scan groups, waiting and running tasks) and the two
// discovery holding tables, in a window of their own. It is hidden with the tables' drawing
// suspended until a developer opens it; a double click on one of the engine's tables fits their
// columns.

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <vector>

class Grid;
class QTabWidget;

class EngineDebugView final : public QWidget {
    Q_OBJECT
public:
    struct Table {
        Grid* Model;
        QString Caption;
    };
    EngineDebugView(const std::vector<Table>& tables, std::function<void()> fitEngineTables, QWidget* parent = nullptr);

    // Adds a page after the tables.
    void AddPage(QWidget* page, const QString& caption);

    // The hidden button whose caption says whether the tables draw ("Redraw is on"/"off").
    QPushButton& Command7() { return *Button; }

private:
    QPushButton* Button = nullptr;
    QTabWidget* Tabs = nullptr;
};
