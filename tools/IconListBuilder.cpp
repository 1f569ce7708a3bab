/*
 * Turns icon manifest entries into images and saves them as keyed image lists. Source picks the
 * picture for one entry: a Silk PNG, optionally greyed and with a second Silk icon painted at the
 * bottom right, a flag placed on a 16 x 16 canvas, or a drawing from IconPainter; Silk and flag
 * pictures then go through Fitted to reach the list size. Build resolves "same" entries to the
 * entry they name before calling Source, and stops at the first entry that gives no picture.
 * WriteAll builds each manifest list in turn and saves it into the program or built-in folder.
 */
#include "tools/IconListBuilder.h"

#include "tools/IconPainter.h"

#include <QDir>
#include <QPainter>

namespace {

// A device that is switched off: the same picture, grey and lighter.
QImage Greyed(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Keeps 70 % of the grey level and adds a floor of 76: black becomes 76, white 255 * 7
            // / 10 + 76 = 254; alpha drops to three quarters, 255 to 191.
            const int level = qGray(line[x]) * 7 / 10 + 255 * 3 / 10;
            line[x] = qRgba(level, level, level, qAlpha(line[x]) * 3 / 4);
        }
    }
    return grey;
}

// Fits a 16 px picture into the list's size: centred when the list is only a little larger
// (20 px keeps the crisp original), scaled up smoothly otherwise.
QImage Fitted(const QImage& picture, QSize size)
{
    // An exact fit is returned untouched, without the format conversion at the end.
    if (picture.size() == size)
        return picture;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QImage placed = picture;
    const bool fitsUnscaled = picture.width() <= size.width() && picture.height() <= size.height();
    // Scaled when the picture is too big, or when either side of the list is at least 1.5 times
    // the picture's: 16 into 20 stays crisp and sits 2 px in from each edge, while 16 into 24 or
    // 32 is scaled. KeepAspectRatio with the centring below keeps non-square lists undistorted.
    if (!fitsUnscaled || size.width() >= picture.width() * 3 / 2 || size.height() >= picture.height() * 3 / 2)
        placed = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((size.width() - placed.width()) / 2, (size.height() - placed.height()) / 2), placed);
    painter.end();
    // Painted on a premultiplied canvas, handed out as ARGB32 like the other sources.
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

IconListBuilder::IconListBuilder(QString silkFolder, QString flagFolder)
    : SilkFolder(std::move(silkFolder)), FlagFolder(std::move(flagFolder))
{
}

QImage IconListBuilder::Silk(const QString& name, QString* error) const
{
    QImage picture(QDir(SilkFolder).filePath(name + QStringLiteral(".png")), "png");
    if (picture.isNull() && error)
        *error = QStringLiteral("no Silk icon \"%1\" in %2").arg(name, SilkFolder);
    // A missing file gives a null image, which stays null after conversion; ARGB32 lets Greyed
    // read the pixels as QRgb.
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage IconListBuilder::Source(const IconSource& source, QSize size, QString* error) const
{
    switch (source.Type) {
    case IconSource::Kind::Silk: {
        QImage picture = Silk(source.Name, error);
        if (picture.isNull())
            return {};
        // Greyed before the overlay is painted, so the overlay keeps its colours.
        if (source.Grey)
            picture = Greyed(picture);
        if (!source.Overlay.isEmpty()) {
            const QImage overlay = Silk(source.Overlay, error);
            if (overlay.isNull())
                return {};
            // The painter is scoped to this block, so it finishes the overlay before Fitted reads
            // the picture.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Drawn into the 16 px original, so the overlay is scaled together with the base
            // picture.
            painter.drawImage(QRect(7, 7, 9, 9), overlay);
        }
        return Fitted(picture, size);
    }
    case IconSource::Kind::Flag: {
        const QImage flag(QDir(FlagFolder).filePath(source.Name + QStringLiteral(".png")), "png");
        if (flag.isNull()) {
            if (error)
                *error = QStringLiteral("no flag \"%1\" in %2").arg(source.Name, FlagFolder);
            return {};
        }
        // The 16 x 11 flag on a transparent 16 x 16 picture, a little above the middle.
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        // Leaves 2 px free above the flag and 3 px below.
        painter.drawImage(QPoint(0, 2), flag);
        painter.end();
        return Fitted(square, size);
    }
    case IconSource::Kind::Draw:
        return IconPainter::Draw(source.Name, source.Arguments, size, error);
    // Build swaps a shared entry for the entry it names, so reaching here means a "same" source
    // was passed in directly.
    case IconSource::Kind::Same:
        break;
    }
    if (error)
        *error = QStringLiteral("a shared picture has no source of its own");
    return {};
}

std::optional<KeyedImageList> IconListBuilder::Build(const IconListDefinition& listDef, QString* error) const
{
    KeyedImageList list(listDef.Size);
    for (const IconEntry& entry : listDef.Entries) {
        const IconEntry* origin = &entry;
        if (entry.Source.Type == IconSource::Kind::Same)
            origin = listDef.Find(entry.Source.Name);
        // A fresh text per entry; when it stays empty, the failure came from Add or a missing
        // origin, and the message says the key cannot be added.
        QString why;
        const QImage picture = origin ? Source(origin->Source, listDef.Size, &why) : QImage();
        // A zero from Add also stops the build; the message reads "<list>, key "<key>" (manifest
        // line N): <reason>".
        if (picture.isNull() || list.Add(entry.Key, picture) == 0) {
            if (error)
                *error = QStringLiteral("%1, key \"%2\" (manifest line %3): %4")
                             .arg(listDef.Name, entry.Key)
                             .arg(entry.Line)
                             .arg(why.isEmpty() ? QStringLiteral("cannot be added") : why);
            return std::nullopt;
        }
    }
    return list;
}

bool IconListBuilder::WriteAll(const IconManifest& manifest, const QString& programFolder,
                               const QString& builtinFolder, QString* error) const
{
    // Stops at the first list that fails; lists written before it stay on disk.
    for (const IconListDefinition& listDef : manifest.Lists()) {
        const std::optional<KeyedImageList> list = Build(listDef, error);
        if (!list)
            return false;
        const QString folder = listDef.Builtin ? builtinFolder : programFolder;
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            if (error)
                *error = QStringLiteral("cannot create %1").arg(folder);
            return false;
        }
        const QString path = QDir(folder).filePath(listDef.OutputName());
        if (!list->SaveToFile(path)) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}
