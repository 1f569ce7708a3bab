// The icon lists as the build leaves them: the program folder's list files and the built-in
// lists load with every key, shared pictures are identical, and no picture is left empty.

#include "platform/imagelist/KeyedImageList.h"
#include "resources/ProgramResources.h"
#include "tools/IconListBuilder.h"
#include "tools/IconManifest.h"
#include "tools/IconPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A picture counts as transparent when every pixel has alpha 0; a 0x0 picture counts too.
bool FullyTransparent(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0)
                return false;
    return true;
}

IconManifest Manifest()
{
    // A manifest that fails to load becomes an empty one, which the test then catches with its
    // non-empty assertion.
    return IconManifest::Load(QStringLiteral(QUARVELIN_MANIFEST)).value_or(IconManifest());
}

// The list as the program gets it: from its file in the program folder, or compiled in.
std::optional<KeyedImageList> Loaded(const IconListDefinition& listDef)
{
    // A built-in list is read from compiled-in resources by its name, and any other list from the
    // file named in its definition inside the program folder.
    KeyedImageList list(listDef.Size);
    const bool ok = listDef.Builtin ? ProgramResources::LoadImageList(list, listDef.Name)
                                 : list.LoadFromFile(QDir(QStringLiteral(QUARVELIN_PROGRAM_DIR)).filePath(listDef.File));
    return ok ? std::optional(list) : std::nullopt;
}

} // namespace

TEST(IconListBuilder, BuiltListsHoldEveryManifestKeyInOrder)
{
    if (QStringLiteral(QUARVELIN_SILK_DIR).isEmpty())
        GTEST_SKIP() << "the icon lists are not built without famfamfam-silk";
    const IconManifest manifest = Manifest();
    ASSERT_FALSE(manifest.Lists().isEmpty());
    for (const IconListDefinition& listDef : manifest.Lists()) {
        SCOPED_TRACE(listDef.Name.toStdString() + (listDef.Builtin ? " (built in)" : " (file)"));
        const std::optional<KeyedImageList> list = Loaded(listDef);
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->Count(), listDef.Entries.size());
        for (int i = 0; i < listDef.Entries.size(); ++i) {
            const IconEntry& entry = listDef.Entries[i];
            // Positions are 1-based, so manifest entry i must sit at position i + 1.
            EXPECT_EQ(list->Position(entry.Key), i + 1) << entry.Key.toStdString();
            const QImage picture = list->PictureAt(i + 1);
            // Only the blank fillers are meant to show nothing.
            const bool blank = entry.Source.Name.contains(QLatin1String("Blank")) || entry.Source.Name == "blank";
            EXPECT_EQ(FullyTransparent(picture), blank) << entry.Key.toStdString();
            // A "same" entry must hold exactly the picture of the key it names.
            if (entry.Source.Type == IconSource::Kind::Same) {
                EXPECT_EQ(picture, list->Picture(entry.Source.Name)) << entry.Key.toStdString();
            }
        }
    }
}

TEST(IconListBuilder, ProgressPicturesShowTheirFigure)
{
    if (QStringLiteral(QUARVELIN_SILK_DIR).isEmpty())
        GTEST_SKIP() << "the icon lists are not built without famfamfam-silk";
    KeyedImageList il16(QSize(16, 16));
    ASSERT_TRUE(il16.LoadFromFile(QDir(QStringLiteral(QUARVELIN_PROGRAM_DIR)).filePath("IL16.il")));
    const QStringList figures = {"00", "01", "05", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
    // Each progress figure must differ from the one before it in the list, so no two neighbouring
    // steps share a picture.
    for (int i = 1; i < figures.size(); ++i)
        EXPECT_NE(il16.Picture("PBar" + figures[i]), il16.Picture("PBar" + figures[i - 1])) << figures[i].toStdString();
    EXPECT_NE(il16.Picture("PBar100Fade"), il16.Picture("PBar100"));
    // Figures without a picture of their own find nothing.
    for (const char* missing : {"PBar0", "PBar15", "PBar99", "PBar000"})
        EXPECT_FALSE(il16.KeyExists(missing)) << missing;
}

TEST(IconListBuilder, MissingSourceNamesTheKeyAndLine)
{
    QTemporaryDir dir;
    // The third line of this text names a silk icon that the empty temporary folder lacks.
    const auto manifest = IconManifest::Parse("@list L 16x16 program L.il\nGood | draw blank\nBad Key | silk no_such_icon\n");
    ASSERT_TRUE(manifest.has_value());
    const IconListBuilder builder(dir.filePath("silk"), dir.filePath("flags"));
    QString error;
    EXPECT_FALSE(builder.WriteAll(*manifest, dir.path(), dir.path(), &error));
    EXPECT_TRUE(error.contains("Bad Key")) << error.toStdString();
    EXPECT_TRUE(error.contains("line 3")) << error.toStdString();
    // A failing build writes no list file at all, not even one for the entries that worked.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("L.il")));
}

TEST(IconListBuilder, DrawnListsAreWrittenWhereTheyBelong)
{
    QTemporaryDir dir;
    const auto manifest = IconManifest::Parse("@list P 32x32 program P.il\nRadar32 | draw radar 2e9e44\n"
                                              "Copy | same Radar32\n@list B 9x17 builtin\nPipe | draw pipe straight\n");
    ASSERT_TRUE(manifest.has_value());
    const IconListBuilder builder(dir.filePath("silk"), dir.filePath("flags"));
    QString error;
    ASSERT_TRUE(builder.WriteAll(*manifest, dir.filePath("program"), dir.filePath("builtin"), &error))
        << error.toStdString();
    KeyedImageList program(QSize(32, 32));
    ASSERT_TRUE(program.LoadFromFile(dir.filePath("program/P.il")));
    // Keys keep manifest order, and the "same" entry is an exact copy of Radar32.
    EXPECT_EQ(program.Keys(), (QStringList{"Radar32", "Copy"}));
    EXPECT_EQ(program.Picture("Radar32"), program.Picture("Copy"));
    KeyedImageList builtin(QSize(9, 17));
    ASSERT_TRUE(builtin.LoadFromFile(dir.filePath("builtin/B.il")));
    EXPECT_EQ(builtin.Keys(), QStringList{"Pipe"});
}

TEST(IconPainter, EveryRecipeDrawsAtEveryListSize)
{
    // The sizes include non-square and very small ones, so each recipe must scale to them.
    const QList<QSize> sizes = {{16, 16}, {20, 20}, {32, 32}, {128, 128}, {9, 17}, {38, 16}, {8, 8}, {6, 6}, {87, 86}};
    for (const QString& recipe : IconPainter::Recipes()) {
        for (const QSize size : sizes) {
            QString error;
            // "50" is passed as the recipe's argument.
            const QImage picture = IconPainter::Draw(recipe, {"50"}, size, &error);
            ASSERT_FALSE(picture.isNull()) << recipe.toStdString() << ": " << error.toStdString();
            EXPECT_EQ(picture.size(), size);
            if (recipe != "blank") {
                EXPECT_FALSE(FullyTransparent(picture)) << recipe.toStdString() << " " << size.width() << "x"
                                                        << size.height();
            }
        }
    }
    QString error;
    // A name Draw does not know gives a null image and sets the error.
    EXPECT_TRUE(IconPainter::Draw("logo", {}, QSize(16, 16), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
