/*
 * Parses icon manifest text into list sections and their keyed entries. Parse walks the lines
 * once: an "@list" line opens a section and each later "key | source" line joins the newest
 * section, with ParseSize and ParseSource checking the parts. A second pass, once all lines are
 * read, checks that each "same" entry names a key in its own list that has a picture of its own.
 * Any error stops parsing at once, gives nothing and reports the line through LineError. Load
 * reads the file as UTF-8 and hands the text to Parse.
 */
#include "tools/IconManifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

QString LineError(int line, const QString& what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

std::optional<QSize> ParseSize(const QString& text)
{
    // One to four digits on each side of a lowercase x, such as "16x16"; "0x16" matches but is
    // refused below.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;
    return size;
}

std::optional<IconSource> ParseSource(const QString& text, QString* what)
{
    // Runs of blanks count as one separator.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) {
        *what = QStringLiteral("a source needs a kind and a name");
        return std::nullopt;
    }
    IconSource source;
    const QString& kind = words[0];
    if (kind == QLatin1String("silk")) {
        source.Type = IconSource::Kind::Silk;
        source.Name = words[1];
        for (int i = 2; i < words.size(); ++i) {
            // "grey" and "overlay <name>" may follow in any order; "overlay" as the last word has
            // no name after it and falls to the unknown-option error.
            if (words[i] == QLatin1String("grey")) {
                source.Grey = true;
            } else if (words[i] == QLatin1String("overlay") && i + 1 < words.size()) {
                // The ++i consumes the overlay name so the loop does not read it as an option.
                source.Overlay = words[++i];
            } else {
                *what = QStringLiteral("unknown silk option \"%1\"").arg(words[i]);
                return std::nullopt;
            }
        }
    } else if (kind == QLatin1String("flag") && words.size() == 2) {
        // Reached only with exactly two words, so "flag us grey" falls through to the
        // unknown-source error.
        source.Type = IconSource::Kind::Flag;
        source.Name = words[1];
    } else if (kind == QLatin1String("draw")) {
        source.Type = IconSource::Kind::Draw;
        source.Name = words[1];
        // Drawing names and arguments are not checked here; an unknown recipe fails only when the
        // list is built.
        source.Arguments = words.mid(2);
    } else if (kind == QLatin1String("same")) {
        // The key may hold blanks: everything after "same ".
        source.Type = IconSource::Kind::Same;
        // For "same  two words" the section is " two words", and trimming gives "two words".
        source.Name = text.section(QLatin1Char(' '), 1).trimmed();
    } else {
        *what = QStringLiteral("unknown source \"%1\"").arg(text);
        return std::nullopt;
    }
    // Source names become file names; keep them plain.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // Only Silk and flag names and a Silk overlay are checked, since only they are joined into
    // file paths.
    if ((source.Type == IconSource::Kind::Silk || source.Type == IconSource::Kind::Flag)
        && (!plain.match(source.Name).hasMatch() || (!source.Overlay.isEmpty() && !plain.match(source.Overlay).hasMatch()))) {
        *what = QStringLiteral("source name \"%1\" is not a plain name").arg(source.Name);
        return std::nullopt;
    }
    return source;
}

} // namespace

const IconEntry* IconListDefinition::Find(const QString& key) const
{
    // Linear search giving the first match; Parse keeps keys unique within a list, so the first is
    // the only one.
    for (const IconEntry& entry : Entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

const IconListDefinition* IconManifest::Find(const QString& name, bool builtin) const
{
    for (const IconListDefinition& list : AllLists)
        if (list.Name == name && list.Builtin == builtin)
            return &list;
    return nullptr;
}

std::optional<IconManifest> IconManifest::Parse(const QString& text, QString* error)
{
    IconManifest manifest;
    QString dummy;
    // err always refers to a writable string, so the code below sets it without testing error.
    QString& err = error ? *error : dummy;
    QSet<QString> sections;
    // Splitting on '\n' alone still copes with CRLF text, because trimmed() below removes the
    // '\r'.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        // Only whole lines are comments: a '#' after other text is part of the line.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('@'))) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            IconListDefinition list;
            // The size is parsed only when the four words it needs are there, so words[2] is never
            // read past the end.
            const std::optional<QSize> size = words.size() >= 4 ? ParseSize(words[2]) : std::nullopt;
            if (words[0] != QLatin1String("@list") || !size) {
                err = LineError(lineNo, QStringLiteral("expected \"@list <name> <w>x<h> program <file>\" or \"... builtin\""));
                return std::nullopt;
            }
            list.Name = words[1];
            list.Size = *size;
            // A built-in list is exactly four words; a program list needs a fifth word ending in
            // ".il" with no '/', which keeps the file inside the program folder.
            if (words[3] == QLatin1String("builtin") && words.size() == 4) {
                list.Builtin = true;
            } else if (words[3] == QLatin1String("program") && words.size() == 5 && words[4].endsWith(QLatin1String(".il"))
                       && !words[4].contains(QLatin1Char('/'))) {
                list.File = words[4];
            } else {
                err = LineError(lineNo, QStringLiteral("a list is \"builtin\" or \"program <name>.il\""));
                return std::nullopt;
            }
            // Keyed by name and kind, so one name may have one program and one built-in section,
            // but not two of either.
            const QString id = list.Name + (list.Builtin ? QStringLiteral("/builtin") : QStringLiteral("/program"));
            if (sections.contains(id)) {
                err = LineError(lineNo, QStringLiteral("list %1 given twice").arg(list.Name));
                return std::nullopt;
            }
            sections.insert(id);
            manifest.AllLists.append(list);
            continue;
        }
        // Any line that is neither empty, a comment nor an @list line is an entry and needs a
        // section to go into.
        if (manifest.AllLists.isEmpty()) {
            err = LineError(lineNo, QStringLiteral("a key before the first @list"));
            return std::nullopt;
        }
        // The first bar splits the line, so a key cannot hold '|' while a source may.
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            err = LineError(lineNo, QStringLiteral("expected \"<key> | <source>\""));
            return std::nullopt;
        }
        IconEntry entry;
        entry.Key = line.left(bar).trimmed();
        entry.Line = lineNo;
        QString what;
        const std::optional<IconSource> source = ParseSource(line.mid(bar + 1).trimmed(), &what);
        if (entry.Key.isEmpty() || !source) {
            err = LineError(lineNo, entry.Key.isEmpty() ? QStringLiteral("empty key") : what);
            return std::nullopt;
        }
        entry.Source = *source;
        // Entries always go to the newest section.
        IconListDefinition& list = manifest.AllLists.last();
        if (list.Find(entry.Key)) {
            err = LineError(lineNo, QStringLiteral("key \"%1\" given twice in %2").arg(entry.Key, list.Name));
            return std::nullopt;
        }
        list.Entries.append(entry);
    }
    // Every shared picture must name a key of its own list that has a picture of its own.
    for (const IconListDefinition& list : manifest.AllLists) {
        for (const IconEntry& entry : list.Entries) {
            if (entry.Source.Type != IconSource::Kind::Same)
                continue;
            // Checked after every line is read, so a "same" line may name a key defined further
            // down; a target that is itself "same" is refused, so Build needs only one step to
            // reach a real picture.
            const IconEntry* target = list.Find(entry.Source.Name);
            if (!target || target->Source.Type == IconSource::Kind::Same) {
                err = LineError(entry.Line, QStringLiteral("\"same %1\" names no key with a picture of its own in %2")
                                                .arg(entry.Source.Name, list.Name));
                return std::nullopt;
            }
        }
    }
    return manifest;
}

std::optional<IconManifest> IconManifest::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    // The whole file is decoded as UTF-8 and parsed with the same error pointer.
    return Parse(QString::fromUtf8(file.readAll()), error);
}
