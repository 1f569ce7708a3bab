/*
 * The row-value rules as free functions of texts, numbers and dates. They keep no state beyond
 * constants built once, on first use. Texts are compared exactly unless a step uses ContainsNoCase
 * or an explicit case option. WebIconKey reads only the WebMarks that WebMarksOf produced.
 */
#include "results/DerivedValues.h"

#include "core/TextHelpers.h"
#include "scanner/DeviceGuess.h"
#include "scanner/DeviceRecord.h"

#include <QRegularExpression>
#include <array>

namespace DerivedValues {
namespace {

const QString Unknown = QStringLiteral("Unknown");
// The leading blank is part of the mark, so adding it never needs a separator and removing it
// takes the blank too.
const QString UnpingableMark = QStringLiteral(" Unpingable?");

bool ContainsNoCase(const QString& text, const QString& find)
{
    return TextHelpers::Contains(text, find, false);
}

// The types whose name the record's other facts may sharpen.
bool Refinable(const QString& type)
{
    // The comparison is exact and case-sensitive: "windows pc" or "Windows PC " are not refined.
    static const std::array<QString, 4> types{QStringLiteral("Windows PC"), QStringLiteral("Laptop"),
                                              QStringLiteral("Linux PC"), Unknown};
    for (const QString& t : types)
        if (type == t)
            return true;
    return false;
}

struct AgeWord {
    const char* Word;
    const char* IconKey;
};
// The accuracy words and their date-cell icons. The search stops at no match, and a word matches
// only its own entry.
constexpr std::array AgeWords{
    AgeWord{"OK", "AgeOK16"},
    AgeWord{"Probably", "AgeProbably16"},
    AgeWord{"Maybe", "AgeMaybe16"},
    AgeWord{"Made after", "AgeGreaterThan16"},
    AgeWord{"Unknown", "Unknown16"},
};

// Whether one port entry is exactly `port`-`service`, letter case aside. A suffix in brackets
// marks a port that answered without offering the service, so it does not count.
bool IsEntry(const QString& entry, const QString& portAndService)
{
    return entry.compare(portAndService, Qt::CaseInsensitive) == 0;
}

} // namespace

QString OSCombinedText(const QString& longOS, const QString& edition, std::int32_t servicePack, std::int32_t bits)
{
    QString text = longOS;
    if (!edition.isEmpty())
        text += u' ' + edition;
    if (servicePack != 0)
        text += QStringLiteral(" SP") + QString::number(servicePack);
    if (bits != 0)
        text += QStringLiteral(" (") + QString::number(bits) + QStringLiteral("-bit)");
    return text;
}

bool IsGenericWindows(const QString& longOS)
{
    return longOS == QStringLiteral("Windows");
}

bool NamesWindows(const QString& longOS)
{
    // The word boundaries require a non-word character or an end on both sides, so "Windows10" and
    // "Windows_7" do not match, while "Microsoft Windows 7" does.
    static const QRegularExpression word(QStringLiteral("\\bwindows\\b"), QRegularExpression::CaseInsensitiveOption
                                                                               | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(longOS).hasMatch();
}

QString RefinedDeviceType(const QString& type, const QString& vmType, const QString& longOS, bool isWinPC)
{
    // Any other type, a VM included, comes back untouched, e.g. "Printer" with a VM type stays
    // "Printer".
    if (!Refinable(type))
        return type;
    if (!vmType.isEmpty()) {
        if (NamesWindows(longOS))
            return QStringLiteral("Windows VM");
        // A VM whose system is known but not Windows takes its name, e.g. "Ubuntu" gives "Ubuntu
        // VM".
        if (!longOS.isEmpty() && longOS != Unknown)
            return longOS + QStringLiteral(" VM");
        if (type == Unknown)
            return QStringLiteral("Unknown VM");
        // A refinable known type with no usable system name, e.g. "Linux PC" with an empty LongOS,
        // keeps its type even as a VM.
        return type;
    }
    // The Windows flag overrides the scanner's type here, so "Linux PC" or "Unknown" with isWinPC
    // set both become "Windows PC".
    if (isWinPC)
        return type == QStringLiteral("Laptop") ? QStringLiteral("Windows Laptop") : QStringLiteral("Windows PC");
    return type;
}

QString DeviceTypeDisplay(const QString& type, std::int32_t accuracy, const QString& vmType)
{
    QString text = type;
    // "Printer" with accuracy 80 gives "Printer (80%)". Accuracy 0 and 100 add nothing.
    if (type != Unknown && accuracy != 0 && accuracy != 100)
        text += QStringLiteral(" (") + QString::number(accuracy) + QStringLiteral("%)");
    // The check for "VM" ignores case, so "Windows VM" gets no second mark, while "Printer" with a
    // VM type becomes "Printer VM".
    if (!vmType.isEmpty() && !ContainsNoCase(type, QStringLiteral("VM")))
        text += QStringLiteral(" VM");
    return text;
}

std::optional<std::int32_t> EstimatedHops(std::int32_t ttl)
{
    const int hops = HopsOf(ttl);
    // HopsOf signals a TTL it cannot place with a negative count, and that becomes "no estimate".
    if (hops < 0)
        return std::nullopt;
    return hops;
}

AgeHint AgeHintOf(OleDate macDate, const QString& accuracy)
{
    // The raw day number is compared, so any time on the limit day itself still counts as old.
    if (macDate.Value() > AgeHintLimitDay) {
        // The icon starts as the unknown one and is replaced only by a matching accuracy word. The
        // year is stored as a double, so the cell sorts as a number.
        AgeHint hint{QStringLiteral("Unknown16"), Value(double(macDate.Year())), accuracy};
        for (const AgeWord& w : AgeWords)
            if (accuracy == QLatin1String(w.Word))
                hint.IconKey = QString::fromLatin1(w.IconKey);
        // An "Unknown" accuracy hides even a recent year.
        if (accuracy == Unknown)
            hint.MacDate = Value(Unknown);
        return hint;
    }
    // An old but real date with a believed accuracy is shown as made after 2000 and overwrites the
    // accuracy word.
    if (!macDate.IsZero() && accuracy != Unknown)
        return AgeHint{QStringLiteral("AgeGreaterThan16"), Value(std::int16_t{2000}), QStringLiteral("Made after")};
    // The zero date, or an "Unknown" accuracy on an old date, leaves the accuracy cell as it is.
    return AgeHint{QStringLiteral("Unknown16"), Value(Unknown), std::nullopt};
}

WebMarks WebMarksOf(const QString& openPorts)
{
    WebMarks marks;
    marks.MentionsHttp = ContainsNoCase(openPorts, QStringLiteral("HTTP"));
    // Without "HTTP" the text cannot hold either entry, so the split is skipped and every mark
    // stays false.
    if (!marks.MentionsHttp)
        return marks;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // "80-HTTP, 443-HTTPS[x]" splits into "80-HTTP" and "443-HTTPS[x]", which gives Http true and
    // Https false.
    for (const QString& entry : openPorts.split(separators, Qt::SkipEmptyParts)) {
        marks.Http = marks.Http || IsEntry(entry, QStringLiteral("80-HTTP"));
        marks.Https = marks.Https || IsEntry(entry, QStringLiteral("443-HTTPS"));
    }
    return marks;
}

QString WebIconKey(const WebMarks& marks)
{
    if (marks.Http && marks.Https)
        return QStringLiteral("HTTPHTTPS9x17");
    if (marks.Http)
        return QStringLiteral("HTTP9x17");
    if (marks.Https)
        return QStringLiteral("HTTPS9x17");
    return {};
}

QString DiscoveryMethodText(const QString& firstFoundBy, const QString& pingMs)
{
    // Only the exact method name gets the time. pingMs is appended as given, so an empty value
    // yields "Ping ( ms)".
    if (firstFoundBy == FoundWay::Ping)
        return firstFoundBy + QStringLiteral(" (") + pingMs + QStringLiteral(" ms)");
    return firstFoundBy;
}

QString DiscoveryMethodIconKey(const QString& firstFoundBy)
{
    return firstFoundBy == FoundWay::ARP ? QStringLiteral("user-offline") : QStringLiteral("user-online");
}

QStringList NonEmpty(const QStringList& addresses)
{
    // Order is kept. {"A", "", "B", ""} gives {"A", "B"}.
    QStringList kept;
    for (const QString& a : addresses)
        if (!a.isEmpty())
            kept << a;
    return kept;
}

QString IPListText(const QStringList& addresses)
{
    return NonEmpty(addresses).join(QStringLiteral(", "));
}

QString WithUnpingableMark(const QString& status, bool unpingable)
{
    // The check ignores case but the removal below is case-sensitive, so only copies spelled
    // exactly " Unpingable?" are removed. "Done Unpingable?" becomes "Done".
    const bool mentioned = ContainsNoCase(status, QStringLiteral("unpingable"));
    if (unpingable)
        return mentioned ? status : status + UnpingableMark;
    if (!mentioned)
        return status;
    QString cleared = status;
    cleared.remove(UnpingableMark, Qt::CaseSensitive);
    return cleared;
}

} // namespace DerivedValues
