#pragma once
// A whole program run in the lab with the real scanner, for the lab tests of tests/app: a fresh
// program home holding the built asset database, scripted message boxes, a program that ends
// without ending the test's process, and what such a test reads back (the run status, browser
// cells). Also the lab's second network emptied for a while. Users link quarvelin_app and
// quarvelin_scanner and define QUARVELIN_ASSET_DB.

#include "app/Program.h"
#include "engine/EngineLook.h"
#include "engine/ScanEngine.h"
#include "scanner/clsScanner.h"
#include "support/Lab.h"
#include "support/ProgramHome.h"
#include "support/ScriptedShell.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class ProgramLabTest : public ::testing::Test {
protected:
    // `objectPrefix` starts the names of the run's named objects.
    explicit ProgramLabTest(const QString& objectPrefix) : Home({QStringLiteral(QUARVELIN_ASSET_DB)}, objectPrefix) {}

    void SetUp() override
    {
        ASSERT_TRUE(Home.Failure.isEmpty()) << Home.Failure.toStdString();
        clsScanner::Register();
        P = std::make_unique<Program>();
        P->Engine().EndProcess = [] {};
    }
    void TearDown() override { P.reset(); }

    QString RunStatus() const { return P->TaskEngine().Strip().LegendLabel(EngineLook::RunStatus).Caption; }
    // A cell of a browser row by its key ("*" + address for a device, the prefix for a group).
    QString Cell(const QString& row, const char* column) const
    {
        return P->NetBrowserGrid.CellText(row, QString::fromLatin1(column)).value_or(QStringLiteral("<no row>"));
    }
    static QString Net(int host) { return QString::fromStdString(Lab::Address(host)); }

    ProgramHome Home;
    ScriptedShell Shell;
    std::unique_ptr<Program> P;
};

// While it lives, the computer's own address is off 203.0.113.0/24, which then holds nobody and
// lies behind the lab's router.
class LabSecondNetworkEmptied {
public:
    LabSecondNetworkEmptied() : Done(Change(QStringLiteral("del"))) {}
    ~LabSecondNetworkEmptied()
    {
        if (Done)
            Change(QStringLiteral("add"));
    }
    LabSecondNetworkEmptied(const LabSecondNetworkEmptied&) = delete;
    LabSecondNetworkEmptied& operator=(const LabSecondNetworkEmptied&) = delete;

    // Whether the address was taken off.
    bool Done;

private:
    static bool Change(const QString& verb)
    {
        return QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), verb, QStringLiteral("203.0.113.1/24"),
                                                        QStringLiteral("dev"), QStringLiteral("lab0")})
               == 0;
    }
};
