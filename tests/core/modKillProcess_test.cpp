/*
 * Death test for KillOwnProcess. A forked child fills unflushed C and C++ stream buffers,
 * registers an atexit handler and calls the kill, and the parent then reads the files back. Both
 * outputs must reach disk and the exit code must be 0, while the atexit marker must not exist. So
 * the kill flushes the streams itself and ends the process without running exit handlers.
 */
#include "core/modKillProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// Set before the fork, so the child's atexit handler knows where it would write.
std::string AtExitMarker;

void WriteAtExitMarker()
{
    if (std::FILE* f = std::fopen(AtExitMarker.c_str(), "w"))
        std::fclose(f);
}

// An unreadable file gives "<missing>", so a file that was never written fails the comparison with
// a readable value.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(modKillProcessDeathTest, KillOwnProcessFlushesStreamsAndEndsWithCodeZero)
{
    // The child is a plain fork, so it writes to the files this process checks afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    // All three files live in a temporary folder that is removed when the test ends.
    QTemporaryDir dir;
    const std::string cFile = QFile::encodeName(dir.filePath(QStringLiteral("c.txt"))).toStdString();
    const std::string coutFile = QFile::encodeName(dir.filePath(QStringLiteral("cout.txt"))).toStdString();
    AtExitMarker = QFile::encodeName(dir.filePath(QStringLiteral("atexit-ran"))).toStdString();

    EXPECT_EXIT(
        {
            std::atexit(WriteAtExitMarker);
            // Left open and unflushed on purpose: only the kill's own flushing can save it.
            std::FILE* c = std::fopen(cFile.c_str(), "w");
            std::setvbuf(c, nullptr, _IOFBF, 1 << 16);
            std::fputs("buffered C output", c);
            static std::ofstream out(coutFile);
            std::cout.rdbuf(out.rdbuf());
            std::cout << "buffered C++ output";
            modKillProcess::KillOwnProcess();
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EQ(BytesOf(QString::fromStdString(cFile)), QByteArray("buffered C output"));
    EXPECT_EQ(BytesOf(QString::fromStdString(coutFile)), QByteArray("buffered C++ output"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(AtExitMarker))) << "nothing runs after the kill";
}
