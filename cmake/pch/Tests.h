// Precompiled once per build tree for the test executables: the library headers and GoogleTest,
// which every test file includes, and the Qt file and timing helpers most of them use.
#pragma once

#include "Library.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
