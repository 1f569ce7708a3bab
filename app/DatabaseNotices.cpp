/*
 * Turns an asset database verdict into a user notice. It looks up the verdict's finding in a fixed
 * table, which gives whether start-up goes on, the icon and two texts. It then fills the
 * database's path, its folder and the verdict's reason into those texts. Of is the only function
 * outside the anonymous namespace, so Table, NoticeOf and Filled are reached only through it.
 */
#include "app/DatabaseNotices.h"

#include <QFileInfo>

#include <iterator>

namespace DatabaseNotices {

namespace {

// In the texts %1 is the file, %2 its folder and %3 (log only) what was found. A finding not listed
// takes the last entry.
struct DatabaseNotice {
    // The finding this row answers. NoticeOf takes the first row that matches, so a second row
    // with the same finding would never be used.
    AssetDatabase::Finding Outcome;
    // Copied into Notice::StartsAnyway: whether start-up goes on after the notice is shown.
    bool StartsAnyway;
    MessageIcon Icon;
    const char* Message;
    const char* LogLine;
};
// The last row is also the answer for any finding not listed, so the Missing row must stay at the
// end.
constexpr DatabaseNotice Table[] = {
    {AssetDatabase::Finding::WriteProtected, false, MessageIcon::Error,
     "ERROR: The asset database is read-only.\r\n\r\nQuarvelin cannot store what it finds in %1. Make the file "
     "writable and start Quarvelin again.",
     "Asset database %1 is read-only: %3."},
    {AssetDatabase::Finding::ReadOnlyFolder, false, MessageIcon::Error,
     "ERROR: The folder of the asset database is read-only.\r\n\r\nThe database keeps working files beside %1, so "
     "Quarvelin cannot store what it finds. Make the folder %2 writable and start Quarvelin again.",
     "Asset database folder %2 is read-only: %3."},
    {AssetDatabase::Finding::DiskFull, true, MessageIcon::Warning,
     "The disk that holds the asset database is full.\r\n\r\nQuarvelin starts, but cannot store what it finds in "
     "%1 until space is freed on that disk.",
     "Asset database %1: its disk is full (%3); nothing found can be stored until space is freed."},
    {AssetDatabase::Finding::Busy, true, MessageIcon::Warning,
     "The asset database is in use by another program.\r\n\r\nQuarvelin starts and stores what it finds in %1 "
     "as soon as the other program lets go of it.",
     "Asset database %1 is in use by another program (%3); what is found is stored once it lets go."},
    {AssetDatabase::Finding::Missing, false, MessageIcon::Error, "ERROR: Couldn't find asset database.",
     "Asset database %1 refused: %3."},
};

// The text with %1, %2 and %3 filled in, in one pass: a path may hold a "%".
QString Filled(const char* text, const QString& file, const QString& folder, const QString& found = {})
{
    const QString source = QString::fromUtf8(text);
    // Indexed by the digit after the %: '1' gives the file, '2' the folder and '3' what was found.
    const QString* values[] = {&file, &folder, &found};
    QString result;
    for (qsizetype i = 0; i < source.size(); ++i) {
        // At the last character there is no next one, so a trailing "%" is copied as it stands.
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        // Only %1 to %3 are replaced; any other "%" passes through. Filled-in text is never
        // scanned again, so a path holding "%2" stays as it is.
        if (source[i] == u'%' && next >= u'1' && next <= u'3') {
            // Example: "Asset database folder %2 is read-only: %3." with folder "/data" and found
            // "locked" becomes "Asset database folder /data is read-only: locked."
            result += *values[next.unicode() - u'1'];
            // Skips the digit that has just been replaced.
            ++i;
        } else {
            result += source[i];
        }
    }
    return result;
}

const DatabaseNotice& NoticeOf(AssetDatabase::Finding outcome)
{
    for (const DatabaseNotice& notice : Table)
        if (notice.Outcome == outcome)
            return notice;
    // No row matched: fall back to the last row.
    return Table[std::size(Table) - 1];
}

} // namespace

Notice Of(const AssetDatabase::Verdict& verdict, const QString& database)
{
    const DatabaseNotice& notice = NoticeOf(verdict.Outcome);
    // A relative database name is resolved against the current directory, so the folder in the
    // texts is always absolute.
    const QString folder = QFileInfo(database).absolutePath();
    // The message gets no `found` value, so a %3 in a message text would become empty; only the
    // log line carries the verdict's reason.
    return {notice.StartsAnyway, notice.Icon, Filled(notice.Message, database, folder),
            Filled(notice.LogLine, database, folder, verdict.Reason)};
}

} // namespace DatabaseNotices
