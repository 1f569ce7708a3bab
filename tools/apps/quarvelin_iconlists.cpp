// Build step: turns resources/icons.manifest into the program's icon list files.
//
//   quarvelin_iconlists <manifest> <silk folder> <flag folder> <font folder> <program folder> <built-in folder>

#include "tools/IconListBuilder.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Pictures are drawn off screen; no display is needed at build time.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: %s <manifest> <silk folder> <flag folder> <font folder> <program folder> "
                             "<built-in folder>\n", argc > 0 ? argv[0] : "quarvelin_iconlists");
        return 2;
    }
    // The same fonts on every build machine keep the drawn labels the same.
    const QDir fonts(args[4]);
    for (const QString& face : fonts.entryList({QStringLiteral("DejaVuSans*.ttf")}, QDir::Files, QDir::Name))
        QFontDatabase::addApplicationFont(fonts.filePath(face));

    QString error;
    const std::optional<IconManifest> manifest = IconManifest::Load(args[1], &error);
    if (!manifest) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    const IconListBuilder builder(args[2], args[3]);
    if (!builder.WriteAll(*manifest, args[5], args[6], &error)) {
        std::fprintf(stderr, "icon lists: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
