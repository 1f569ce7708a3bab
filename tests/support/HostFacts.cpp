/*
 * Counts what a scan learned of each host, from our device records and from nmap's normal output,
 * so the two can be compared fact for fact. OfRecord keeps each RecordKeys key whose value IsFact
 * judges set, then adds sAssetName when the name source is mDNS or SNMP; the DeviceRecord overload
 * turns the record into a keyed collection first. ReadNmapOutput walks the output line by line: a
 * report line picks the host, later lines add facts to that host's list, and the summary line sets
 * HostsUp.
 */
#include "support/HostFacts.h"

#include "core/Value.h"
#include "scanner/DeviceRecordKeys.h"

#include <QRegularExpression>

#include <optional>

namespace HostFacts {

namespace {

// A value counts only when set: false, zero numbers and dates, blank text, "0" and "False" in any
// case do not, while arrays and objects always count.
bool IsFact(const Value& v)
{
    switch (v.GetType()) {
    case Value::Type::Empty:
        return false;
    case Value::Type::Boolean:
        return v.TryBool().value_or(false);
    case Value::Type::Int16:
    case Value::Type::Int32:
    case Value::Type::Double:
    case Value::Type::Date:
        return v.TryDouble().value_or(0) != 0;
    case Value::Type::Text: {
        const QString text = v.ToText().trimmed();
        return !text.isEmpty() && text != u"0" && text.compare(u"False", Qt::CaseInsensitive) != 0;
    }
    case Value::Type::Array:
    case Value::Type::Object:
        return true;
    }
    return false;
}

} // namespace

QStringList OfRecord(const std::shared_ptr<const KeyedCollection>& record)
{
    QStringList facts;
    if (!record)
        return facts;
    for (const char* key : RecordKeys)
        if (const std::optional<Value> v = record->Item(QString::fromLatin1(key)); v && IsFact(*v))
            facts << QString::fromLatin1(key);
    const std::optional<Value> source = record->Item(QStringLiteral("AssetNameSrc"));
    const QString nameSource = source ? source->ToText() : QString();
    if (nameSource == u"mDNS" || nameSource == u"SNMP")
        facts << QStringLiteral("sAssetName");
    return facts;
}

QStringList OfRecord(const std::shared_ptr<const DeviceRecord>& record)
{
    return OfRecord(record ? std::make_shared<const KeyedCollection>(DeviceRecordKeys::ToKeyed(*record)) : nullptr);
}

void ReadNmapOutput(const QString& output, NmapReport& report)
{
    // "Nmap scan report for 198.51.100.10", or "... for h10.lab.test (198.51.100.10)" with a name.
    static const QRegularExpression host(
        QStringLiteral(R"(^Nmap scan report for (?:(\S+) \((\d+\.\d+\.\d+\.\d+)\)|(\S+))\s*$)"));
    static const QRegularExpression port(QStringLiteral(R"(^\d+/(?:tcp|udp)\s+(\S+)\s+\S+(?:\s+(.*\S))?\s*$)"));
    static const QRegularExpression mac(QStringLiteral(R"(^MAC Address: ([0-9A-Fa-f:]{17})(?:\s+\((.*)\))?)"));
    static const QRegularExpression summary(QStringLiteral(R"(^Nmap done: .*\((\d+) hosts? up\))"));
    // Null until the first report line, so lines before any host add nothing; add also skips a
    // fact the list already holds, which keeps a second run over the same host from repeating it.
    QStringList* facts = nullptr;
    const auto add = [&facts](const char* fact) {
        if (facts && !facts->contains(QLatin1String(fact)))
            *facts << QString::fromLatin1(fact);
    };
    for (const QString& line : output.split(u'\n')) {
        if (const auto reported = host.match(line); reported.hasMatch()) {
            const bool named = reported.hasCaptured(2);
            facts = &report.Facts[named ? reported.captured(2) : reported.captured(3)];
            if (named)
                add("DNS name");
            continue;
        }
        if (const auto open = port.match(line); open.hasMatch()) {
            // Capture 1 is the state column; any text after the service name is its version.
            if (open.captured(1) == u"open") {
                add("open ports");
                if (!open.captured(2).trimmed().isEmpty())
                    add("service versions");
            }
            continue;
        }
        if (const auto address = mac.match(line); address.hasMatch()) {
            add("MAC");
            // A vendor nmap prints as "Unknown" is not a fact.
            if (!address.captured(2).isEmpty() && address.captured(2) != u"Unknown")
                add("MAC vendor");
            continue;
        }
        if (const auto done = summary.match(line); done.hasMatch()) {
            // Assigned, not added, so after two runs the later run's count stands.
            report.HostsUp = done.captured(1).toInt();
            continue;
        }
        if (line.startsWith(u"Device type: "))
            add("device type");
        else if (line.startsWith(u"Running: ") || line.startsWith(u"Running (JUST GUESSING): "))
            add("OS family");
        else if (line.startsWith(u"OS details: ") || line.startsWith(u"Aggressive OS guesses: "))
            add("OS guess");
        else if (line.startsWith(u"Service Info: "))
            add("service info");
        else if (line.startsWith(u"Uptime guess: "))
            add("uptime");
        else if (line.startsWith(u"Network Distance: "))
            add("network distance");
    }
}

} // namespace HostFacts
