/*
 * Turns recorded scanner events and swept hosts into one-line JSON objects and back, and rewrites
 * every text in them so that a recorded scan can stand for another network. The field tables below
 * drive writing (Line), reading (Read) and rewriting (Rewritten) alike, so a field listed there is
 * handled the same way by all three. Values go through ToJson and FromJson as objects with a
 * single member that names their type. Keyed collections become arrays of [key, value] pairs. A
 * "Done" record is written in its keyed form and rebuilt from that form when read.
 */
#include "bench/results/RecordedEvents.h"

#include "scanner/DeviceRecordKeys.h"
#include "scanner/ProbeProtocol.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace RecordedEvents {
namespace {

// Each entry pairs a JSON member name with a pointer to the member it fills. A field added to one
// of these tables is then written, read and rewritten with no other change.
struct TextField {
    const char* Name;
    QString WSendEvent::*Field;
};
constexpr TextField SendTexts[] = {
    {"sSubName", &WSendEvent::sSubName}, {"sCaseName", &WSendEvent::sCaseName}, {"sSubCase", &WSendEvent::sSubCase},
    {"sTarget", &WSendEvent::sTarget},   {"sKey", &WSendEvent::sKey},           {"sMastKey", &WSendEvent::sMastKey},
};
struct NumberField {
    const char* Name;
    int WSendEvent::*Field;
};
constexpr NumberField SendNumbers[] = {
    {"Index", &WSendEvent::Index}, {"iThrdInd", &WSendEvent::iThrdInd}, {"lTest", &WSendEvent::lTest}};

struct StatusText {
    const char* Name;
    QString ScanStatEnvEvent::*Field;
};
constexpr StatusText StatusTexts[] = {
    {"sNBKey", &ScanStatEnvEvent::sNBKey},         {"sMastKey", &ScanStatEnvEvent::sMastKey},
    {"sCurrItem", &ScanStatEnvEvent::sCurrItem},   {"sNextItem", &ScanStatEnvEvent::sNextItem},
    {"sMsgShort", &ScanStatEnvEvent::sMsgShort},   {"sMsgLong", &ScanStatEnvEvent::sMsgLong},
};
struct StatusNumber {
    const char* Name;
    int ScanStatEnvEvent::*Field;
};
constexpr StatusNumber StatusNumbers[] = {
    {"ThrIndex", &ScanStatEnvEvent::ThrIndex}, {"lItemNo", &ScanStatEnvEvent::lItemNo},
    {"lPercent", &ScanStatEnvEvent::lPercent}};

// Any kind that does not match WSend or NewSend falls out of the switch and is named
// "ScanStatEnv".
const char* KindName(Event::Kind kind)
{
    switch (kind) {
    case Event::Kind::WSend:
        return "WSend";
    case Event::Kind::NewSend:
        return "NewSend";
    case Event::Kind::ScanStatEnv:
        break;
    }
    return "ScanStatEnv";
}

QLatin1StringView Key(const char* name)
{
    return QLatin1StringView(name);
}

QJsonValue ToJson(const Value& v);

// Positions run from 1 to Count(). Each entry becomes [key, value], for example [["a", {"i32":
// 5}]]. A missing key is written as an empty string and a missing item as null (Empty).
QJsonValue ToJson(const KeyedCollection& c)
{
    QJsonArray items;
    for (int i = 1; i <= c.Count(); ++i)
        items.append(QJsonArray{c.KeyAt(i).value_or(QString()), ToJson(c.ItemAt(i).value_or(Value()))});
    return items;
}

QJsonValue ToJson(const Value& v)
{
    const auto tagged = [](const char* type, const QJsonValue& content) { return QJsonObject{{Key(type), content}}; };
    switch (v.GetType()) {
    case Value::Type::Empty:
        return QJsonValue::Null;
    case Value::Type::Boolean:
        return tagged("b", *v.TryBool());
    case Value::Type::Int16:
        return tagged("i16", *v.TryInt16());
    case Value::Type::Int32:
        return tagged("i32", *v.TryInt32());
    case Value::Type::Double:
        return tagged("d", *v.TryDouble());
    case Value::Type::Text:
        return tagged("s", v.ToText());
    case Value::Type::Date:
        return tagged("date", v.TryDate()->Value());
    case Value::Type::Array: {
        const ValueArray& a = *v.Array();
        // An undimensioned array is written as {"a": null}, which FromJson reads back as
        // undimensioned. A dimensioned one keeps its lower bound beside its items.
        if (!a.Dimensioned)
            return tagged("a", QJsonValue::Null);
        QJsonArray items;
        for (const Value& item : a.Items)
            items.append(ToJson(item));
        return tagged("a", QJsonObject{{Key("lb"), a.LowerBound}, {Key("items"), items}});
    }
    case Value::Type::Object:
        if (const auto c = v.Object()->As<KeyedCollection>())
            return tagged("c", ToJson(*c));
        // Objects other than keyed collections lose their content. They read back as an empty
        // object reference.
        return tagged("o", QJsonValue::Null);
    }
    return QJsonValue::Null;
}

Value FromJson(const QJsonValue& json);

std::shared_ptr<KeyedCollection> CollectionFromJson(const QJsonValue& json)
{
    auto c = std::make_shared<KeyedCollection>();
    for (const QJsonValue& pair : json.toArray())
        c->Add(FromJson(pair[1]), pair[0].toString());
    return c;
}

Value FromJson(const QJsonValue& json)
{
    // Null, and any other value that is not an object, comes back as Empty.
    if (!json.isObject())
        return Value();
    const QJsonObject o = json.toObject();
    // Only the first member is read, because ToJson writes exactly one.
    const QString type = o.begin().key();
    const QJsonValue content = o.begin().value();
    if (type == u"b")
        return Value(content.toBool());
    if (type == u"i16")
        return Value(static_cast<std::int16_t>(content.toInt()));
    if (type == u"i32")
        return Value(static_cast<std::int32_t>(content.toInt()));
    if (type == u"d")
        return Value(content.toDouble());
    if (type == u"s")
        return Value(content.toString());
    // The date travels as its double.
    if (type == u"date")
        return Value(OleDate(content.toDouble()));
    if (type == u"a") {
        ValueArray array;
        // A null content leaves the array undimensioned, matching what ToJson writes for one.
        if (content.isObject()) {
            array.Dimensioned = true;
            array.LowerBound = content[Key("lb")].toInt();
            for (const QJsonValue& item : content[Key("items")].toArray())
                array.Items.push_back(FromJson(item));
        }
        return Value(std::move(array));
    }
    if (type == u"c")
        return Value(ObjectRef::Of(CollectionFromJson(content)));
    // Tags with no case above, including "o", become an empty object reference.
    return Value(ObjectRef{});
}

QByteArray Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The value with every text in it passed through `edit`.
Value Edited(const Value& v, const std::function<QString(const QString&)>& edit);

// Builds a new collection in the original key order, so the input is left unchanged.
std::shared_ptr<KeyedCollection> Edited(const KeyedCollection& c, const std::function<QString(const QString&)>& edit)
{
    auto copy = std::make_shared<KeyedCollection>();
    for (int i = 1; i <= c.Count(); ++i)
        copy->Add(Edited(c.ItemAt(i).value_or(Value()), edit), c.KeyAt(i).value_or(QString()));
    return copy;
}

// Recurses through arrays and keyed collections. Numbers, dates, other objects and Empty come back
// unchanged.
Value Edited(const Value& v, const std::function<QString(const QString&)>& edit)
{
    if (v.IsText())
        return Value(edit(v.ToText()));
    if (const ValueArray* a = v.Array()) {
        ValueArray copy = *a;
        for (Value& item : copy.Items)
            item = Edited(item, edit);
        return Value(std::move(copy));
    }
    if (v.IsObject())
        if (const auto c = v.Object()->As<KeyedCollection>())
            return Value(ObjectRef::Of(Edited(*c, edit)));
    return v;
}

} // namespace

// Produces one compact JSON object with no line breaks, so each event takes exactly one line of
// the file.
QByteArray Line(const Event& event)
{
    QJsonObject o{{Key("Event"), Key(KindName(event.Type))}};
    // A status event writes only the status fields. The send fields of the event are left out.
    if (event.Type == Event::Kind::ScanStatEnv) {
        for (const StatusText& f : StatusTexts)
            o[Key(f.Name)] = event.StatusEnv.*f.Field;
        for (const StatusNumber& f : StatusNumbers)
            o[Key(f.Name)] = event.StatusEnv.*f.Field;
        return Compact(o);
    }
    const WSendEvent& e = event.Send;
    for (const TextField& f : SendTexts)
        o[Key(f.Name)] = e.*f.Field;
    for (const NumberField& f : SendNumbers)
        o[Key(f.Name)] = e.*f.Field;
    o[Key("vOut")] = ToJson(e.vOut);
    // The record of "Done" in its keyed form, so the file reads like the ping values beside it.
    o[Key("cOut")] = e.Record ? ToJson(DeviceRecordKeys::ToKeyed(*e.Record))
                     : e.cOut ? ToJson(*e.cOut)
                              : QJsonValue::Null;
    return Compact(o);
}

QByteArray Line(const HandOver& host)
{
    return Compact({{Key("HandOver"), host.Address}, {Key("MAC"), host.MAC}, {Key("Pingable"), host.Pingable}});
}

// Reads the file a line at a time. The first malformed line stops the read and reports its path,
// line number and parse error. A file with no events still gives a Scan, so callers must check
// that Events is not empty.
std::optional<Scan> Read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    Scan scan;
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Blank lines are counted too, so the number in an error matches the line in the file.
        ++number;
        if (line.isEmpty())
            continue;
        QJsonParseError parse;
        const QJsonObject o = QJsonDocument::fromJson(line, &parse).object();
        if (parse.error != QJsonParseError::NoError) {
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(parse.errorString());
            return std::nullopt;
        }
        // Hand-over lines are recognised by their "HandOver" member before any "Event" is looked
        // at.
        if (o.contains(Key("HandOver"))) {
            scan.HandOvers.push_back(
                {o[Key("HandOver")].toString(), o[Key("MAC")].toString(), o[Key("Pingable")].toBool()});
            continue;
        }
        Event event;
        const QString kind = o[Key("Event")].toString();
        if (kind == u"ScanStatEnv") {
            event.Type = Event::Kind::ScanStatEnv;
            for (const StatusText& f : StatusTexts)
                event.StatusEnv.*f.Field = o[Key(f.Name)].toString();
            for (const StatusNumber& f : StatusNumbers)
                event.StatusEnv.*f.Field = o[Key(f.Name)].toInt();
        } else if (kind == u"WSend" || kind == u"NewSend") {
            event.Type = kind == u"WSend" ? Event::Kind::WSend : Event::Kind::NewSend;
            WSendEvent& e = event.Send;
            // Missing members read as empty strings and zeros.
            for (const TextField& f : SendTexts)
                e.*f.Field = o[Key(f.Name)].toString();
            for (const NumberField& f : SendNumbers)
                e.*f.Field = o[Key(f.Name)].toInt();
            e.vOut = FromJson(o[Key("vOut")]);
            // sSubCase is filled by the loop above before this check needs it. A "Done" event gets
            // its record rebuilt from the keyed pairs, and every other event keeps the collection
            // as cOut.
            if (o[Key("cOut")].isArray()) {
                std::shared_ptr<KeyedCollection> c = CollectionFromJson(o[Key("cOut")]);
                if (e.sSubCase == ProbeProtocol::SubCase::Done)
                    e.Record = std::make_shared<const DeviceRecord>(DeviceRecordKeys::FromKeyed(*c));
                else
                    e.cOut = std::move(c);
            }
        } else {
            *error = QStringLiteral("%1:%2: neither an event nor a hand-over").arg(path).arg(number);
            return std::nullopt;
        }
        scan.Events.push_back(std::move(event));
    }
    return scan;
}

Event Rewritten(const Event& event, const QString& from, const QString& to)
{
    const auto edit = [&](const QString& text) {
        QString copy = text;
        return copy.replace(from, to);
    };
    Event copy = event;
    for (const StatusText& f : StatusTexts)
        copy.StatusEnv.*f.Field = edit(event.StatusEnv.*f.Field);
    for (const TextField& f : SendTexts)
        copy.Send.*f.Field = edit(event.Send.*f.Field);
    copy.Send.vOut = Edited(event.Send.vOut, edit);
    if (event.Send.cOut)
        copy.Send.cOut = Edited(*event.Send.cOut, edit);
    if (event.Send.Record)
        copy.Send.Record = std::make_shared<const DeviceRecord>(
            DeviceRecordKeys::FromKeyed(*Edited(DeviceRecordKeys::ToKeyed(*event.Send.Record), edit)));
    return copy;
}

HandOver Rewritten(const HandOver& host, const QString& from, const QString& to)
{
    // Only the address is rewritten. The MAC and the pingable flag are kept as recorded.
    HandOver copy = host;
    copy.Address.replace(from, to);
    return copy;
}

} // namespace RecordedEvents
