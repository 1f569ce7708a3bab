#pragma once
// A CSV file's rows as Python's csv module reads them (strict mode), for checking that what the
// program writes opens in a standard reader field for field. Empty when python3 is missing or the
// reader refuses the file.

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

inline bool HavePython()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

inline QJsonArray PythonCsvRows(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}
