/*
 * Reads the icon lists and the asset schema that are compiled into the program's Qt resources.
 */
#include "resources/ProgramResources.h"

#include <QFile>

namespace ProgramResources {

QString ImageListPath(const QString& listName)
{
    return QStringLiteral(":/quarvelin/icons/%1.il").arg(listName);
}

bool LoadImageList(KeyedImageList& list, const QString& listName)
{
    return list.LoadFromFile(ImageListPath(listName));
}

QString AssetSchemaSql()
{
    QFile file(QStringLiteral(":/quarvelin/asset_schema.sql"));
    // A resource that cannot be opened gives the empty text rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace ProgramResources
