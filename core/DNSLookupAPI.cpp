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
constexpr quint16 ClassIN = 1;
constexpr quint16 DnsPort = 53;
constexpr int AnswerBufferSize = 65536;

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

    bool Skip(qsizetype count)
    {
        if (count < 0 || Bytes.size() - Pos < count)
            return false;
        Pos += count;
        return true;
    }

    // Passes over a domain name: labels up to the root label, or up to a compression pointer,
    // which ends the name where it stands. The name itself is never followed, so a pointer loop
    // cannot trap the reader.
    bool SkipName()
    {
        for (int labels = 0; labels < 128; ++labels) {
            if (Pos >= Bytes.size())
                return false;
            const quint8 length = quint8(Bytes[Pos]);
            if (length == 0) {
                ++Pos;
                return true;
            }
            if ((length & 0xC0) == 0xC0)
                return Skip(2);
            if ((length & 0xC0) != 0) // the reserved label kinds 0x40 and 0x80
                return false;
            if (!Skip(1 + length))
                return false;
        }
        return false;
    }

private:
    QByteArrayView Bytes;
    qsizetype Pos = 0;
};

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

std::optional<QStringList> ParseARecords(QByteArrayView message)
{
    MessageReader reader(message);
    quint16 id = 0, flags = 0, questions = 0, answers = 0, authorities = 0, additionals = 0;
    if (!reader.ReadU16(id) || !reader.ReadU16(flags) || !reader.ReadU16(questions) || !reader.ReadU16(answers)
        || !reader.ReadU16(authorities) || !reader.ReadU16(additionals))
        return std::nullopt;
    const bool isResponse = (flags & 0x8000) != 0;
    const int responseCode = flags & 0x000F;
    if (!isResponse || responseCode != 0)
        return std::nullopt;

    for (int i = 0; i < questions; ++i) {
        if (!reader.SkipName() || !reader.Skip(4)) // type and class
            return std::nullopt;
    }

    QStringList addresses;
    for (int i = 0; i < answers; ++i) {
        quint16 type = 0, recordClass = 0, ttlHigh = 0, ttlLow = 0, dataLength = 0;
        if (!reader.SkipName() || !reader.ReadU16(type) || !reader.ReadU16(recordClass) || !reader.ReadU16(ttlHigh)
            || !reader.ReadU16(ttlLow) || !reader.ReadU16(dataLength))
            return std::nullopt;
        if (type == TypeA && recordClass == ClassIN) {
            quint16 high = 0, low = 0;
            if (dataLength != 4)
                return std::nullopt;
            if (!reader.ReadU16(high) || !reader.ReadU16(low))
                return std::nullopt;
            addresses.append(QStringLiteral("%1.%2.%3.%4").arg(high >> 8).arg(high & 0xFF).arg(low >> 8).arg(low & 0xFF));
        } else if (!reader.Skip(dataLength)) {
            return std::nullopt;
        }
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
