#pragma once
// A whole program run in the lab with the real scanner, for the lab tests of tests/app: a fresh
// program home holding the built asset database, scripted message boxes, a program that ends
// without ending the test's process, and what such a test reads back (the run status, browser
// cells). Users link quarvelin_app and quarvelin_scanner and define QUARVELIN_ASSET_DB.

#include "app/Program.h"
#include "engine/EngineLook.h"
#include "engine/EngineTables.h"
#include "engine/ScanEngine.h"
#include "platform/grid/GridObserver.h"
#include "scanner/clsScanner.h"
#include "support/Lab.h"
#include "support/LabChanges.h"
#include "support/ProgramHome.h"
#include "support/ScriptedShell.h"
#include "platform/grid/GridObserver.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class ProgramLabTest : public Lab::LabTest<> {
protected:
    // `objectPrefix` starts the names of the run's named objects.
    explicit ProgramLabTest(const QString& objectPrefix) : Home({QStringLiteral(QUARVELIN_ASSET_DB)}, objectPrefix) {}

    void SetUp() override
    {
        Lab::LabTest<>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(Home.Failure.isEmpty()) << Home.Failure.toStdString();
        clsScanner::Register();
        P = std::make_unique<Program>();
        P->ScanEngineCalls().EndProcess = [] {};
    }
    void TearDown() override { P.reset(); }

    QString RunStatus() const { return P->Engine().Strip().LegendLabel(EngineLook::RunStatus).Caption; }
    // A cell of a browser row by its key ("*" + address for a device, the prefix for a group).
    QString Cell(const QString& row, const char* column) const
    {
        return P->Browser.ViewModel().CellText(row, QString::fromLatin1(column)).value_or(QStringLiteral("<no row>"));
    }
    static QString Net(int host) { return QString::fromStdString(Lab::Address(host)); }

    ProgramHome Home;
    ScriptedShell Shell;
    std::unique_ptr<Program> P;
};

// Every target a task was queued for while it lives, however soon the task ran and ended: a check
// of an address behind a router that answers "unreachable" at once can come and go between two
// looks at the tables.
class QueuedTargets : public GridObserver {
public:
    explicit QueuedTargets(Grid& taskQueue) : Queue(taskQueue) { Queue.AddObserver(this); }
    ~QueuedTargets() override { Queue.RemoveObserver(this); }
    QueuedTargets(const QueuedTargets&) = delete;
    QueuedTargets& operator=(const QueuedTargets&) = delete;

    // The targets that start with `prefix`.
    QSet<QString> Within(const QString& prefix) const
    {
        QSet<QString> within;
        for (const QString& target : Seen)
            if (target.startsWith(prefix))
                within.insert(target);
        return within;
    }

    // A task's target is written just after its row is added.
    void RowChanged(const GridRowData* row) override
    {
        if (!row) {
            for (int index = 1; index <= Queue.RowCount(); ++index)
                Note(index);
        } else {
            Note(Queue.HandleIndex(row));
        }
    }

private:
    void Note(int row)
    {
        if (const QString target = Queue.CellText(row, EngineTables::TQTarget).value_or(QString()); !target.isEmpty())
            Seen.insert(target);
    }

    Grid& Queue;
    QSet<QString> Seen;
};
