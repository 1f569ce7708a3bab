// Entry point of lab tests: enter the lab's scanner namespace first, while this is the only thread,
// so that every thread started later (Qt's included) sends its packets inside the lab.

#include "support/Lab.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    Lab::EnterScannerNamespace();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
