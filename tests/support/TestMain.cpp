// Test entry point: a Qt application exists for every test, on the offscreen platform unless
// another one was asked for, so widget tests run without a display. A program a test starts
// without a runtime folder keeps its lock folder in a temporary folder of the run's own, never in
// the /tmp folder the user's real copies share (see support/LockFolders.h).

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir lockParent;
    if (qEnvironmentVariableIsEmpty("QUARVELIN_KERNELOBJ_TMPDIR"))
        qputenv("QUARVELIN_KERNELOBJ_TMPDIR", QFile::encodeName(lockParent.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
