/*
 * Builds the debug window with one tab per engine table, each a grid view over that table's model,
 * and appends any later pages after them through AddPage.
 */
#include "app/EngineDebugView.h"

#include "platform/grid/Grid.h"
#include "platform/grid/view/GridView.h"

#include <QTabWidget>
#include <QVBoxLayout>

EngineDebugView::EngineDebugView(const std::vector<Table>& tables, std::function<void()> fitEngineTables,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("EngineDebugView"));
    setWindowTitle(QStringLiteral("Scan engine"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    Tabs = tabs;
    for (const Table& table : tables) {
        auto* view = new GridView(*table.Model, tabs);
        view->setObjectName(table.Model->objectName());
        tabs->addTab(view, table.Caption);
        // Each table's double click calls the same callback; each lambda holds its own copy of the
        // std::function.
        connect(view, &QAbstractItemView::doubleClicked, this, [fitEngineTables] { fitEngineTables(); });
    }
    layout->addWidget(tabs);
    // Created hidden, with the caption "Redraw is off" to start with.
    Button = new QPushButton(QStringLiteral("Redraw is off"), this);
    Button->setObjectName(QStringLiteral("Command7"));
    Button->hide();
    resize(900, 500);
}

void EngineDebugView::AddPage(QWidget* page, const QString& caption)
{
    Tabs->addTab(page, caption);
}
