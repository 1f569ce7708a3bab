// Test entry point: a Qt application exists for every test, on the offscreen platform unless
// another one was asked for, so widget tests run without a display. The single-instance guard of a
// program a test starts locks in every lock place: the cache and /tmp places are temporary folders
// of the run's own, never those the user's real copies share (see support/LockFolders.h).

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the folders not named already: a copy of this binary that a test starts by exec is given
    // the test's own, and ends by _exit, so a folder it made would stay behind.
    std::optional<QTemporaryDir> lockParent, cacheHome;
    if (qEnvironmentVariableIsEmpty("QUARVELIN_KERNELOBJ_TMPDIR"))
        qputenv("QUARVELIN_KERNELOBJ_TMPDIR", QFile::encodeName(lockParent.emplace().path()));
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.emplace().path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
