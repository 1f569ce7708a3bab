// The icon manifest: every key the program draws by has a picture in the right list, the pictures
// taken by position sit where they are taken, every source exists, and bad manifests are refused.

#include "tools/IconManifest.h"
#include "tools/IconPainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// One list as icon_keys.txt describes it: its name, whether it is built in, its picture size and
// its keys in file order. Builtin is true only when the header's third word is exactly "builtin";
// any other word counts as a list loaded from a file.
struct ExpectedList {
    QString Name;
    bool Builtin = false;
    QSize Size;
    QStringList Keys;
};

// tests/tools/data/icon_keys.txt: the keys of every list as the program's screens use them.
QList<ExpectedList> ExpectedLists()
{
    // If the file fails to open, the failure is recorded but reading goes on over empty data. That
    // returns no lists, which the count check of 14 then catches.
    QFile file(QStringLiteral(QUARVELIN_TEST_DATA "/icon_keys.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<ExpectedList> lists;
    // The text is split on '\n' only. trimmed() then drops a trailing '\r', so a file with CRLF
    // line ends reads the same.
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A header such as "@list vbaIL16 program 16x16" gives the name in words[1], the kind in
        // words[2] and the size in words[3]. "16x16" splits on 'x' into 16 and 16. value() gives
        // an empty string for a missing word, so a short header yields a 0x0 size instead of
        // failing.
        if (line.startsWith(QLatin1String("@list "))) {
            const QStringList words = line.split(QLatin1Char(' '));
            const QStringList size = words.value(3).split(QLatin1Char('x'));
            lists.append({words.value(1), words.value(2) == QLatin1String("builtin"),
                          QSize(size.value(0).toInt(), size.value(1).toInt()), {}});
        } else if (!lists.isEmpty()) {
            // Key lines that come before any header are dropped.
            lists.last().Keys.append(line);
        }
    }
    return lists;
}

// On a load failure the loader's error text goes into the failure message. A default manifest is
// then returned, so the calling test carries on.
IconManifest LoadManifest()
{
    QString error;
    const std::optional<IconManifest> manifest = IconManifest::Load(QStringLiteral(QUARVELIN_MANIFEST), &error);
    EXPECT_TRUE(manifest.has_value()) << error.toStdString();
    return manifest.value_or(IconManifest());
}

// Keys come back in entry order, which the position test depends on.
QStringList KeysOf(const IconListDefinition& list)
{
    QStringList keys;
    for (const IconEntry& entry : list.Entries)
        keys.append(entry.Key);
    return keys;
}

} // namespace

// The keys are compared both ways through sets: each wanted key must have an entry and each entry
// must be wanted. The order inside a list does not matter here.
TEST(IconManifest, EveryListHoldsExactlyTheKeysTheProgramUses)
{
    const IconManifest manifest = LoadManifest();
    const QList<ExpectedList> expected = ExpectedLists();
    // A fixed count of 14 stops a cut-short data file from quietly checking fewer lists.
    ASSERT_EQ(expected.size(), 14);
    ASSERT_EQ(manifest.Lists().size(), expected.size());
    for (const ExpectedList& want : expected) {
        SCOPED_TRACE(want.Name.toStdString() + (want.Builtin ? " (built in)" : " (file)"));
        // A list is found by name together with the builtin flag, so the same name can stand for a
        // built-in list and a file list.
        const IconListDefinition* list = manifest.Find(want.Name, want.Builtin);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Size, want.Size);
        const QStringList have = KeysOf(*list);
        const QSet<QString> haveSet(have.begin(), have.end());
        const QSet<QString> wantSet(want.Keys.begin(), want.Keys.end());
        for (const QString& key : want.Keys)
            EXPECT_TRUE(haveSet.contains(key)) << "no picture for \"" << key.toStdString() << "\"";
        for (const QString& key : have)
            EXPECT_TRUE(wantSet.contains(key)) << "picture for a key nobody uses: \"" << key.toStdString() << "\"";
    }
    // The lists the program loads from its folder keep their file names.
    EXPECT_EQ(manifest.Find("vbaIL16", false)->File, "IL16.il");
    EXPECT_EQ(manifest.Find("vbaIL24", false)->File, "IL24.il");
    EXPECT_EQ(manifest.Find("vbaIL32", false)->File, "IL32.il");
}

// Unlike the test above, order matters here, because these pictures are taken by index.
TEST(IconManifest, PicturesTakenByPositionAreWhereTheyAreTaken)
{
    const IconManifest manifest = LoadManifest();
    // The About menu item shows the second picture of the 16 px list.
    EXPECT_EQ(KeysOf(*manifest.Find("vbaIL16", false)).value(1), "Facebook16");
    // The welcome start bar shows the first and second pictures of the 128 px list.
    EXPECT_EQ(KeysOf(*manifest.Find("vbaIL128", true)), (QStringList{"fix_128", "ExploreMyOwn128"}));
    // The address column's list keeps the order the address marks are described in.
    EXPECT_EQ(KeysOf(*manifest.Find("vbaIL17", true)).first(4),
              (QStringList{"Blank17", "PipeElbowTop", "PipeElbowBot", "PipeStraight"}));
}

// Each pair must end at the same picture. A key counts as its own source unless its entry is
// "same", which names another key.
TEST(IconManifest, KeysThatShareAPictureShareItsSource)
{
    const IconManifest manifest = LoadManifest();
    const IconListDefinition& il16 = *manifest.Find("vbaIL16", false);
    const QList<QPair<QString, QString>> pairs = {
        {"Mobile Phone16", "Web Server16"}, {"Router16", "Gateway16"}, {"HP", "3Com"}, {"BBOS", "RIM"},
        {"Microsoft", "Windows"}, {"Apple", "iOS"}, {"WinXP", "XP x64"}, {"Raspberry Pi", "Raspberry Pi16"},
        {"TiVo", "TiVo16"}, {"Unknown16", "Unknown"}, {"Blank16", "Blank16_2"}};
    auto origin = [&](const QString& key) {
        const IconEntry* entry = il16.Find(key);
        EXPECT_NE(entry, nullptr) << key.toStdString();
        if (entry && entry->Source.Type == IconSource::Kind::Same)
            return entry->Source.Name;
        return key;
    };
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(origin(a), origin(b)) << a.toStdString() << " / " << b.toStdString();
}

// The check depends on the source kind. Silk and flag names must exist as .png files in their
// folders. A drawn name must be one of IconPainter's recipes. A "same" name must be another key of
// the same list.
TEST(IconManifest, EverySourceExists)
{
    const IconManifest manifest = LoadManifest();
    const QString silk = QStringLiteral(QUARVELIN_SILK_DIR);
    const QString flags = QStringLiteral(QUARVELIN_FLAG_DIR);
    // GTEST_SKIP ends the test body, so none of the file checks run when either picture set's
    // folder is unknown.
    if (silk.isEmpty() || flags.isEmpty())
        GTEST_SKIP() << "famfamfam-silk or famfamfam-flag-png is not installed";
    const QStringList recipes = IconPainter::Recipes();
    for (const IconListDefinition& list : manifest.Lists()) {
        for (const IconEntry& entry : list.Entries) {
            const IconSource& source = entry.Source;
            const std::string where = list.Name.toStdString() + " " + entry.Key.toStdString();
            switch (source.Type) {
            case IconSource::Kind::Silk:
                EXPECT_TRUE(QFileInfo::exists(silk + "/" + source.Name + ".png")) << where;
                // An overlay is an optional second silk picture, and its file must exist as well.
                if (!source.Overlay.isEmpty()) {
                    EXPECT_TRUE(QFileInfo::exists(silk + "/" + source.Overlay + ".png")) << where;
                }
                break;
            case IconSource::Kind::Flag:
                EXPECT_TRUE(QFileInfo::exists(flags + "/" + source.Name + ".png")) << where;
                break;
            case IconSource::Kind::Draw:
                EXPECT_TRUE(recipes.contains(source.Name)) << where;
                break;
            case IconSource::Kind::Same:
                EXPECT_NE(list.Find(source.Name), nullptr) << where;
                break;
            }
        }
    }
}

TEST(IconManifest, MalformedManifestsAreRefusedWithTheLine)
{
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"key before a list", "A | silk add\n", "line 1"},
        {"no bar", "@list L 16x16 builtin\nA silk add\n", "line 2"},
        {"empty key", "@list L 16x16 builtin\n | silk add\n", "line 2"},
        {"bad size", "@list L 16by16 builtin\n", "line 1"},
        {"program list without file", "@list L 16x16 program\n", "line 1"},
        {"program file in another folder", "@list L 16x16 program ../IL16.il\n", "line 1"},
        {"same list twice", "@list L 16x16 builtin\n@list L 16x16 builtin\n", "line 2"},
        {"duplicate key", "@list L 16x16 builtin\nA | silk add\nA | silk stop\n", "line 3"},
        {"unknown source", "@list L 16x16 builtin\nA | png add\n", "line 2"},
        {"silk name with a path", "@list L 16x16 builtin\nA | silk ../../etc/x\n", "line 2"},
        {"unknown silk option", "@list L 16x16 builtin\nA | silk add shiny\n", "line 2"},
        {"same names a missing key", "@list L 16x16 builtin\nA | same B\n", "line 2"},
        {"same names a shared key", "@list L 16x16 builtin\nA | silk add\nB | same A\nC | same B\n", "line 4"},
        {"same reaches into another list", "@list L 16x16 builtin\nA | silk add\n@list M 16x16 builtin\nB | same A\n",
         "line 4"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(IconManifest::Parse(QString::fromUtf8(c.text), &error).has_value()) << c.what;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.what << ": " << error.toStdString();
    }
    // Keys hold blanks, dots, hyphens, slashes and question marks; "same" names such a key.
    QString error;
    // The key is the text before " | ", so keys may hold blanks. "draw system 2012/8" carries
    // "2012/8" as an argument. "grey" sets a flag, and "overlay lock" names the overlay picture.
    const auto good = IconManifest::Parse("# comment\n@list L 38x16 builtin\nWin2012/8_38x16 | draw system 2012/8\n"
                                          "Mobile Phone16 | silk phone grey\nWeb Server16 | same Mobile Phone16\n"
                                          "Windows? | silk key overlay lock\n",
                                          &error);
    ASSERT_TRUE(good.has_value()) << error.toStdString();
    const IconListDefinition& list = good->Lists().first();
    EXPECT_EQ(KeysOf(list), (QStringList{"Win2012/8_38x16", "Mobile Phone16", "Web Server16", "Windows?"}));
    EXPECT_EQ(list.Entries[0].Source.Arguments, QStringList{"2012/8"});
    EXPECT_TRUE(list.Entries[1].Source.Grey);
    EXPECT_EQ(list.Entries[2].Source.Name, "Mobile Phone16");
    EXPECT_EQ(list.Entries[3].Source.Overlay, "lock");
}
