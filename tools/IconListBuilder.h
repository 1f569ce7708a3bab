#pragma once
// Builds the keyed image lists of the icon manifest from the Silk icons, the flags and the
// program's own drawings, and writes each list as an ".il" file.

#include "platform/imagelist/KeyedImageList.h"
#include "tools/IconManifest.h"

#include <QImage>
#include <QString>

#include <optional>

class IconListBuilder {
public:
    // `silkFolder` holds the 16 px Silk PNGs ("add.png"), `flagFolder` the 16 x 11 flag PNGs ("us.png").
    IconListBuilder(QString silkFolder, QString flagFolder);

    // The list of one manifest section, or nothing with `error` set when a source is missing or
    // unusable.
    std::optional<KeyedImageList> Build(const IconListDefinition& listDef, QString* error = nullptr) const;

    // Writes every list of the manifest: program lists into `programFolder` under their file
    // names, built-in lists into `builtinFolder` under IconListDefinition::OutputName().
    bool WriteAll(const IconManifest& manifest, const QString& programFolder, const QString& builtinFolder,
                  QString* error = nullptr) const;

private:
    QImage Source(const IconSource& source, QSize size, QString* error) const;
    QImage Silk(const QString& name, QString* error) const;

    QString SilkFolder;
    QString FlagFolder;
};
