// Precompiled once per build tree and put in front of every file of the program's libraries and
// executables (cmake/QuarvelinTargets.cmake): the standard and Qt headers most of them include.
// Only Qt Core and Gui, which every one of those targets links through quarvelin_core, so the
// header hides no include a folder could not make itself.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
