// Build step: creates or refreshes the asset database with its schema and the MAC vendor table.
//
//   quarvelin_assetdb <database> <schema.sql> <oui.csv> <oui.txt>

#include "tools/AssetDatabaseBuilder.h"
#include "tools/MacVendorRegistry.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

bool ReadFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: %s <database> <schema.sql> <oui.csv> <oui.txt>\n",
                     argc > 0 ? argv[0] : "quarvelin_assetdb");
        return 2;
    }
    QByteArray schema, csv, text;
    for (const auto& [path, bytes] : {std::pair{args[2], &schema}, std::pair{args[3], &csv}}) {
        if (!ReadFile(path, *bytes)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
    }
    // The text listing only adds countries; without it the CSV addresses still give most of them.
    ReadFile(args[4], text);

    const QList<MacVendor> vendors =
        MacVendorRegistry::ReadAssignments(csv, MacVendorRegistry::CountriesFromText(text));
    if (vendors.isEmpty()) {
        std::fprintf(stderr, "%s holds no MA-L assignments\n", qPrintable(args[3]));
        return 1;
    }
    QString error;
    if (!AssetDatabaseBuilder::Build(args[1], QString::fromUtf8(schema), vendors, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    return 0;
}
