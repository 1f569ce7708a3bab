#pragma once
// The icon manifest (resources/icons.manifest): the lists of the main window and, for every key,
// the source of its picture. Read by the icon list builder and by the tests that check every key
// the program draws by has a picture.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

struct IconSource {
    enum class Kind { Silk, Flag, Draw, Same };
    Kind Type = Kind::Draw;
    QString Name;          // silk icon name, flag code, drawing recipe, or the key whose picture is shared
    QStringList Arguments; // drawing arguments
    bool Grey = false;     // silk: faded, for a device that is switched off
    QString Overlay;       // silk: a second icon, half size, bottom right
};

struct IconEntry {
    QString Key;
    IconSource Source;
    int Line = 0;
};

struct IconListDefinition {
    QString Name;   // the list's name in the program ("vbaIL16")
    QSize Size;
    bool Builtin = false;
    QString File;   // program lists: the file in the program folder ("IL16.il")
    QList<IconEntry> Entries;

    const IconEntry* Find(const QString& key) const;
    // The file the list is written to: "<name>.il" for a built-in list, else the program file.
    QString OutputName() const { return Builtin ? Name + QStringLiteral(".il") : File; }
};

class IconManifest {
public:
    // Parses manifest text. On a malformed line, gives nothing and sets `error` to
    // "line N: what is wrong".
    static std::optional<IconManifest> Parse(const QString& text, QString* error = nullptr);
    static std::optional<IconManifest> Load(const QString& path, QString* error = nullptr);

    const QList<IconListDefinition>& Lists() const { return AllLists; }
    // The section of a list by name and kind (the 32 px list has both a file and built-in pictures).
    const IconListDefinition* Find(const QString& name, bool builtin) const;

private:
    QList<IconListDefinition> AllLists;
};
