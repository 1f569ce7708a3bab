#pragma once
// Writes an export the user asked for (a CSV in a folder of their choice) so that the outcome is
// the truth: the bytes go to a new temporary file beside the target, every write is checked, and
// only a complete file is renamed onto the name. A failure leaves an earlier file of that name as
// it was and says why.

#include <QByteArray>
#include <QString>

namespace ExportFile {

struct Outcome {
    bool Saved = false;
    QString Reason; // when not saved: the system's description of what failed
};

Outcome Save(const QString& path, const QByteArray& bytes);

} // namespace ExportFile
