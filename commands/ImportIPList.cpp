/*
 * Turns the text of an address list into scan sources in three steps. SplitLines breaks the text
 * at any line end, and ReadList trims each line and sorts it into private dotted quads or counted
 * rejects. Import then keeps the first address of each network prefix and hands it to the caller's
 * callback, counting new and known networks, and SummaryText phrases that Outcome for the user.
 */
#include "commands/ImportIPList.h"

#include "core/FileHelpers.h"
#include "core/IP_Addresses.h"
#include "core/IP_Range.h"

#include <QRegularExpression>
#include <QSet>

namespace ImportIPList {

namespace {

QString Counted(int count, const char* one, const char* many)
{
    // Example: Counted(1, "network was", "networks were") gives "1 network was", while 0 or 2 give
    // the plural form.
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// The line without the spaces and tabs around it.
QString TrimBlanks(const QString& line)
{
    // Only spaces and tabs count as blanks; any other whitespace stays part of the line.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype end = line.size();
    while (first < end && blank(line[first]))
        ++first;
    while (end > first && blank(line[end - 1]))
        --end;
    return line.mid(first, end - first);
}

} // namespace

QStringList SplitLines(const QString& text)
{
    // CR LF is tried first, so "a\r\nb" splits into two lines, not three with an empty one between
    // them.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList lines = text.split(lineEnd);
    // Example: "a\nb\n" splits into "a", "b", "" and loses the last entry; an empty text splits
    // into one empty entry and so becomes an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

ListLines ReadList(const QString& text)
{
    ListLines list;
    for (const QString& raw : SplitLines(text)) {
        const QString line = TrimBlanks(raw);
        // Only a plain dotted quad: the parser's short forms ("192.168.1") would name a network
        // other than the one the line seems to.
        if (IP_Addresses::ParseDottedQuad(line) && IP_Range::IsPrivateIP(line))
            list.Addresses << line;
        else if (!line.isEmpty())
            ++list.NotPrivate;
    }
    return list;
}

QStringList ImportableAddresses(const QString& text)
{
    return ReadList(text).Addresses;
}

Outcome Import(const QString& path, const AddScanSource& addScanSource)
{
    Outcome outcome;
    const FileHelpers::ChosenText file = FileHelpers::LoadChosenTextFile(path, FileLimit);
    // A file that was not read leaves Read false and every count at zero.
    if (!file.Read)
        return outcome;
    outcome.Read = true;
    const ListLines list = ReadList(file.Text);
    outcome.NotPrivate = list.NotPrivate;
    // One address per /24 is enough: the scan sources absorb the others of the same network.
    QSet<QString> networks;
    for (const QString& address : list.Addresses) {
        const QString prefix = IP_Addresses::IPPrefixOf(address);
        // A later address whose prefix was already seen is skipped and counted nowhere, so Added
        // plus Known is the number of distinct prefixes.
        if (networks.contains(prefix))
            continue;
        networks.insert(prefix);
        if (addScanSource(address, ImportedStatus))
            ++outcome.Added;
        else
            ++outcome.Known;
    }
    return outcome;
}

QString SummaryText(const Outcome& outcome)
{
    // Example: Added 2, Known 1, NotPrivate 0 reads "2 networks were added to the scan sources; 1
    // network of the list already was one." and then, on the next line, "0 lines were not private
    // addresses."
    QString text = Counted(outcome.Added, "network was", "networks were") + QStringLiteral(" added to the scan sources");
    if (outcome.Known > 0)
        text += QStringLiteral("; ") + Counted(outcome.Known, "network of the list already was one",
                                               "networks of the list already were ones");
    text += QStringLiteral(".\r\n")
        + Counted(outcome.NotPrivate, "line was not a private address.", "lines were not private addresses.");
    return text;
}

} // namespace ImportIPList
