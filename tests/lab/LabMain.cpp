// Entry point of lab tests: enter the lab's scanner namespace first, while this is the only thread,
// so that every thread started later (Qt's included) sends its packets inside the lab.

#include "support/Lab.h"
#include "support/LabChanges.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A lab test that died (crashed, or was killed at its time limit) could not undo its changes to the
// lab; each lab test, of whatever fixture, starts with the lab put back as built.
class MendLabFirst : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (const std::string wrong = Lab::MendScanner(); !wrong.empty())
            std::fprintf(stderr, "lab: %s\n", wrong.c_str());
    }
};

} // namespace

int main(int argc, char** argv)
{
    Lab::EnterScannerNamespace();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new MendLabFirst);
    return RUN_ALL_TESTS();
}
