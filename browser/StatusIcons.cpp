/*
 * Turns browser cell values into states, icon keys and sort comparisons. ClassifyNBOn's state
 * feeds StatusIconKey and BadgeKey. CompareAddresses and CompareScanEase serve CustomSortResult,
 * which the grid's custom sort handler calls. NextSortOrder and SortKeyNumberAfter carry a column
 * header's toggle between clicks through its sort key number. SnappedScrollValue keeps the
 * vertical scroll on whole rows.
 */
#include "browser/StatusIcons.h"

#include "browser/NetBrowserColumns.h"

#include <array>
#include <optional>

#include <QStringList>

namespace StatusIcons {

NBOnState ClassifyNBOn(const Value& nbOn)
{
    const QString text = nbOn.ToText();
    // The text tests run before the True/False tests, so the number 1 also counts as presence
    // found.
    if (text == u"1")
        return NBOnState::PresenceFound;
    if (text == u"2")
        return NBOnState::PresenceFoundNoTTL;
    if (text == u"4")
        return NBOnState::Phantom;
    if (ValuesEqual(nbOn, Value(true)))
        return NBOnState::Online;
    if (ValuesEqual(nbOn, Value(false)))
        return NBOnState::Offline;
    // The boolean and date exclusions stop a value that merely has a numeric form of 3 from
    // counting as aborted.
    if (nbOn.IsNumeric() && !nbOn.IsBoolean() && !nbOn.IsDate() && nbOn.TryDouble() == 3.0)
        return NBOnState::Aborted;
    return NBOnState::Checking;
}

QString StatusIconKey(NBOnState state)
{
    switch (state) {
    case NBOnState::Online:
    case NBOnState::PresenceFound:
    case NBOnState::PresenceFoundNoTTL:
        return QStringLiteral("user-online");
    case NBOnState::Offline:
    case NBOnState::Phantom:
        return QStringLiteral("user-offline");
    case NBOnState::Aborted:
    case NBOnState::Checking:
        break;
    }
    // Aborted and Checking fall out of the switch to the checking icon, as would any value outside
    // the enum.
    return QStringLiteral("user-checking");
}

QString BadgeKey(NBOnState state)
{
    switch (state) {
    case NBOnState::PresenceFound:
    case NBOnState::PresenceFoundNoTTL:
        return QStringLiteral("Ruby16");
    case NBOnState::Phantom:
        return QStringLiteral("Phantom16");
    default:
        return QString();
    }
}

int ScanEaseRank(const Value& value)
{
    static const QString ranks[] = {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
                                    QStringLiteral("Very High"), QStringLiteral("Extreme")};
    const QString text = value.ToText();
    // The index plus one is returned, which leaves 0 for unknown texts: "High" matches at index 2
    // and ranks 3.
    for (int i = 0; i < 5; ++i) {
        if (text == ranks[i])
            return i + 1;
    }
    return 0;
}

QString fsNormalizeIPAddress(const Value& value)
{
    const QString text = value.ToText();
    if (text.isEmpty())
        return text;
    QStringList parts = text.split(u'.');
    // Each part gets two zeros in front and keeps its last three characters: "5" becomes "005",
    // and "1234" becomes "234".
    for (QString& part : parts)
        part = (QStringLiteral("00") + part).right(3);
    return parts.join(u'.');
}

namespace {

// The four parts of a text of exactly four "."-separated runs of 1 to 3 digits. Padded to three
// characters such parts compare as text exactly as their numbers do, so sorting the browser by
// address (a million comparisons for a large network) needs no padded copies.
std::optional<std::array<int, 4>> ShortDigitParts(QStringView text)
{
    std::array<int, 4> parts{};
    int part = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == u'.') {
            // A dot closes a part only after at least one digit, and a fourth dot fails.
            if (digits == 0 || ++part > 3)
                return std::nullopt;
            digits = 0;
        } else if (c >= u'0' && c <= u'9' && digits < 3) {
            parts[static_cast<std::size_t>(part)] = parts[static_cast<std::size_t>(part)] * 10 + (c.unicode() - u'0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Exactly three dots and a digit after the last are needed: "1.2.3" and "1.2.3." both fail.
    if (part != 3 || digits == 0)
        return std::nullopt;
    return parts;
}

} // namespace

int CompareAddresses(const Value& a, const Value& b)
{
    const QString textA = a.ToText();
    const QString textB = b.ToText();
    const auto partsA = ShortDigitParts(textA);
    // b is parsed only when a parsed; if either fails, both fall back to padded text.
    const auto partsB = partsA ? ShortDigitParts(textB) : std::nullopt;
    if (partsA && partsB)
        return (*partsA > *partsB) - (*partsA < *partsB);
    const int c = QString::compare(fsNormalizeIPAddress(Value(textA)), fsNormalizeIPAddress(Value(textB)),
                                   Qt::CaseSensitive);
    return (c > 0) - (c < 0);
}

int CompareScanEase(const Value& a, const Value& b)
{
    // Two unknown texts compare equal, and an unknown text sorts before "Low" (0 - 1 = -1).
    return ScanEaseRank(a) - ScanEaseRank(b);
}

int CustomSortResult(const QString& columnKey, const Value& a, const Value& b, int passedResult)
{
    if (columnKey == NetBrowserColumns::Key::IP)
        return CompareAddresses(a, b);
    if (columnKey == NetBrowserColumns::Key::ScanEase)
        return CompareScanEase(a, b);
    // The handler InstallCustomSort installs passes 0, so its other columns compare equal.
    return passedResult;
}

GridSortOrder NextSortOrder(int sortKeyNumber, GridSortOrder lastOrder)
{
    // A sort key number of 0 means the column was not the sort column before this click.
    if (sortKeyNumber < 1)
        return GridSortOrder::Ascending;
    return lastOrder == GridSortOrder::Ascending ? GridSortOrder::Descending : GridSortOrder::Ascending;
}

int SortKeyNumberAfter(GridSortOrder order)
{
    return order == GridSortOrder::Ascending ? 1 : 2;
}

int SnappedScrollValue(int requested, int maximum)
{
    constexpr int RowHeight = 17;
    if (requested == maximum)
        return requested;
    // Integer division rounds down to a row edge: 40 gives 34 and 16 gives 0. The maximum is
    // returned as asked even when it is not a multiple of 17.
    return requested / RowHeight * RowHeight;
}

} // namespace StatusIcons
