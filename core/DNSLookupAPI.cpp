#include "core/DNSLookupAPI.h"

#include "core/IP_Addresses.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace DNSLookupAPI {

namespace {

constexpr quint16 TypeA = 1;
constexpr quint16 TypeNS = 2;
constexpr quint16 TypeCNAME = 5;
constexpr quint16 TypePTR = 12;
constexpr quint16 ClassIN = 1;
// In multicast DNS the top bit of a record's class is the cache-flush flag.
constexpr quint16 ClassMask = 0x7FFF;
constexpr quint16 DnsPort = 53;
constexpr int AnswerBufferSize = 65536;
constexpr qsizetype HeaderBytes = 12;

// Appends a label in presentation form: printable ASCII as it is, the separator and the escape
// character escaped, every other byte as \DDD.
void AppendLabel(QString& text, QByteArrayView label)
{
    for (const char c : label) {
        const auto byte = quint8(c);
        if (c == '.' || c == '\\') {
            text += QLatin1Char('\\');
            text += QLatin1Char(c);
        } else if (byte > 0x20 && byte < 0x7F) {
            text += QLatin1Char(c);
        } else {
            text += QStringLiteral("\\%1").arg(byte, 3, 10, QLatin1Char('0'));
        }
    }
}

// Reads a DNS message front to back; every read checks that the bytes are there.
class MessageReader {
public:
    explicit MessageReader(QByteArrayView message) : Bytes(message) {}

    bool ReadU16(quint16& value)
    {
        if (Bytes.size() - Pos < 2)
            return false;
        value = quint16((quint8(Bytes[Pos]) << 8) | quint8(Bytes[Pos + 1]));
        Pos += 2;
        return true;
    }

    bool ReadU32(quint32& value)
    {
        quint16 high = 0, low = 0;
        if (!ReadU16(high) || !ReadU16(low))
            return false;
        value = (quint32(high) << 16) | low;
        return true;
    }

    bool Skip(qsizetype count)
    {
        if (count < 0 || Bytes.size() - Pos < count)
            return false;
        Pos += count;
        return true;
    }

    qsizetype Position() const { return Pos; }

    // Reads the name that starts here, following compression pointers, and moves past it (past
    // its first pointer when it has one). A pointer must lead below the start of every run of
    // labels read so far and after the header; so each jump goes further back, and no loop or
    // forward pointer can trap the reader even before the pointer limit does.
    std::optional<QString> ReadName()
    {
        QString text;
        qsizetype at = Pos;
        qsizetype runStart = Pos;
        qsizetype resumeAt = -1;
        int wireBytes = 1; // the root label
        int pointers = 0;
        for (;;) {
            if (at >= Bytes.size())
                return std::nullopt;
            const auto length = quint8(Bytes[at]);
            if (length == 0) {
                Pos = resumeAt >= 0 ? resumeAt : at + 1;
                return text.isEmpty() ? QStringLiteral(".") : text;
            }
            if ((length & 0xC0) == 0xC0) {
                if (Bytes.size() - at < 2)
                    return std::nullopt;
                const qsizetype target = (qsizetype(length & 0x3F) << 8) | quint8(Bytes[at + 1]);
                if (++pointers > MaxNamePointers || target >= runStart || target < HeaderBytes)
                    return std::nullopt;
                if (resumeAt < 0)
                    resumeAt = at + 2;
                at = runStart = target;
                continue;
            }
            if ((length & 0xC0) != 0) // the reserved label kinds 0x40 and 0x80
                return std::nullopt;
            wireBytes += 1 + length;
            if (wireBytes > MaxNameBytes || Bytes.size() - at - 1 < length)
                return std::nullopt;
            if (!text.isEmpty())
                text += QLatin1Char('.');
            AppendLabel(text, Bytes.sliced(at + 1, length));
            at += 1 + length;
        }
    }

private:
    QByteArrayView Bytes;
    qsizetype Pos = 0;
};

// The data of a record whose type the readers use; "" for the others. False when the data does
// not have the form its type requires.
bool ReadRecordData(QByteArrayView message, qsizetype dataAt, quint16 dataLength, ResourceRecord& record)
{
    const QByteArrayView data = message.sliced(dataAt, dataLength);
    if (record.Type == TypeA && (record.Class & ClassMask) == ClassIN) {
        if (data.size() != 4)
            return false;
        record.Data = QStringLiteral("%1.%2.%3.%4")
                          .arg(quint8(data[0]))
                          .arg(quint8(data[1]))
                          .arg(quint8(data[2]))
                          .arg(quint8(data[3]));
        return true;
    }
    if (record.Type == TypePTR || record.Type == TypeCNAME || record.Type == TypeNS) {
        // The name may point back into the message, so it is read in the whole message, and it
        // must fill the record's data exactly.
        MessageReader reader(message.first(dataAt + dataLength));
        if (!reader.Skip(dataAt))
            return false;
        const auto name = reader.ReadName();
        if (!name || reader.Position() != dataAt + dataLength)
            return false;
        record.Data = *name;
    }
    return true;
}

// A private resolver state that asks only the given servers. The state is ours alone, so queries
// on other threads are not affected.
class ResolverState {
public:
    ResolverState() { std::memset(&State, 0, sizeof State); }
    ~ResolverState()
    {
        if (Ready)
            res_nclose(&State);
    }
    ResolverState(const ResolverState&) = delete;
    ResolverState& operator=(const ResolverState&) = delete;

    bool Init()
    {
        Ready = res_ninit(&State) == 0;
        return Ready;
    }

    void UseOnly(const std::vector<in_addr>& servers)
    {
        // Asked in the order given, whatever the system configuration says about rotating.
        State.options &= ~static_cast<decltype(State.options)>(RES_ROTATE);
        State.nscount = 0;
        for (const in_addr& address : servers) {
            sockaddr_in& entry = State.nsaddr_list[State.nscount++];
            std::memset(&entry, 0, sizeof entry);
            entry.sin_family = AF_INET;
            entry.sin_port = htons(DnsPort);
            entry.sin_addr = address;
        }
    }

    res_state Get() { return &State; }

private:
    struct __res_state State;
    bool Ready = false;
};

} // namespace

QStringList ParseResolverList(const QString& resolvers)
{
    QStringList servers;
    for (const QString& entry : resolvers.split(QLatin1Char(' '))) {
        if (servers.size() < MaxResolvers && IP_Addresses::ParseDottedQuad(entry))
            servers.append(entry);
    }
    return servers;
}

std::optional<QList<ResourceRecord>> ParseResponseRecords(QByteArrayView message)
{
    MessageReader reader(message);
    quint16 id = 0, flags = 0, questions = 0;
    quint16 sectionCounts[3] = {};
    if (!reader.ReadU16(id) || !reader.ReadU16(flags) || !reader.ReadU16(questions)
        || !reader.ReadU16(sectionCounts[0]) || !reader.ReadU16(sectionCounts[1]) || !reader.ReadU16(sectionCounts[2]))
        return std::nullopt;
    const bool isResponse = (flags & 0x8000) != 0;
    const int opcode = (flags >> 11) & 0x0F;
    const int responseCode = flags & 0x000F;
    if (!isResponse || opcode != 0 || responseCode != 0)
        return std::nullopt;

    for (int i = 0; i < questions; ++i) {
        if (!reader.ReadName() || !reader.Skip(4)) // type and class
            return std::nullopt;
    }

    constexpr ResourceRecord::Section sections[3] = {ResourceRecord::Section::Answer,
                                                     ResourceRecord::Section::Authority,
                                                     ResourceRecord::Section::Additional};
    QList<ResourceRecord> records;
    for (int section = 0; section < 3; ++section) {
        for (int i = 0; i < sectionCounts[section]; ++i) {
            ResourceRecord record;
            record.In = sections[section];
            auto name = reader.ReadName();
            quint16 dataLength = 0;
            if (!name || !reader.ReadU16(record.Type) || !reader.ReadU16(record.Class) || !reader.ReadU32(record.Ttl)
                || !reader.ReadU16(dataLength))
                return std::nullopt;
            record.Name = std::move(*name);
            const qsizetype dataAt = reader.Position();
            if (!reader.Skip(dataLength) || !ReadRecordData(message, dataAt, dataLength, record))
                return std::nullopt;
            records.append(std::move(record));
        }
    }
    return records;
}

std::optional<QStringList> ParseARecords(QByteArrayView message)
{
    const auto records = ParseResponseRecords(message);
    if (!records)
        return std::nullopt;
    QStringList addresses;
    for (const ResourceRecord& record : *records) {
        if (record.In == ResourceRecord::Section::Answer && record.Type == TypeA && record.Class == ClassIN)
            addresses.append(record.Data);
    }
    return addresses;
}

QString ResolveARecords(const QString& name, const QString& resolvers)
{
    const QByteArray query = name.toUtf8();
    if (query.isEmpty() || query.contains('\0'))
        return QString();

    std::vector<in_addr> servers;
    if (!resolvers.isEmpty()) {
        for (const QString& entry : ParseResolverList(resolvers)) {
            // ParseResolverList kept only entries that parse.
            in_addr address{};
            address.s_addr = htonl(*IP_Addresses::ParseDottedQuad(entry));
            servers.push_back(address);
        }
        if (servers.empty())
            return QString();
    }

    ResolverState state;
    if (!state.Init())
        return QString();
    if (!servers.empty())
        state.UseOnly(servers);

    // res_nquery asks the servers directly: it keeps no cache and never reads the hosts file.
    std::vector<unsigned char> answer(AnswerBufferSize);
    const int length = res_nquery(state.Get(), query.constData(), ns_c_in, ns_t_a, answer.data(), int(answer.size()));
    if (length <= 0)
        return QString();
    const qsizetype received = std::min<qsizetype>(length, qsizetype(answer.size()));
    const std::optional<QStringList> addresses =
        ParseARecords(QByteArrayView(reinterpret_cast<const char*>(answer.data()), received));
    return addresses ? addresses->join(QLatin1Char(' ')) : QString();
}

} // namespace DNSLookupAPI
