#pragma once
// SNMP v1 and v2c gets: the GetRequest a probe sends and the GetResponse it reads back, both as
// the bytes of one UDP datagram. The reader takes bytes from any host that answers on port 161, so
// it checks every length (BerReader) and takes nothing on trust: the request id must be ours, the
// message must be a GetResponse filling the datagram exactly, and texts are made printable.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace SnmpGet {

// The message version field: 0 for SNMPv1, 1 for SNMPv2c.
enum class Version { V1 = 0, V2c = 1 };

// The system group objects a probe asks for.
inline constexpr char SysDescr[] = "1.3.6.1.2.1.1.1.0";
inline constexpr char SysObjectID[] = "1.3.6.1.2.1.1.2.0";
inline constexpr char SysUpTime[] = "1.3.6.1.2.1.1.3.0";
inline constexpr char SysName[] = "1.3.6.1.2.1.1.5.0";
// The four above, in that order.
QStringList SystemObjects();

// The most characters of a text value kept; longer ones are cut.
inline constexpr qsizetype MaxTextChars = 1024;

// A GetRequest for the objects (dotted decimal, at least two arcs: the first 0, 1 or 2, the second
// below 40 unless the first is 2, every arc below 2^32, no leading zeros, at most
// BerReader::MaxOidParts arcs). nullopt when there is no object or one is not such a text.
std::optional<QByteArray> BuildGetRequest(Version version, QByteArrayView community, std::int32_t requestId,
                                          const QStringList& objects);

struct Value {
    enum class Kind {
        Text,     // OCTET STRING: Text, read as UTF-8 (Latin-1 when not valid UTF-8), printable
        ObjectId, // OBJECT IDENTIFIER: Text in dotted decimal
        Integer,  // INTEGER: Integer
        Counter,  // Counter32, Counter64: Unsigned
        Gauge,    // Gauge32 (Unsigned32): Unsigned
        TimeTicks,// hundredths of a second: Unsigned
        IpAddress,// Text as a dotted quad
        Absent,   // NULL, noSuchObject, noSuchInstance, endOfMibView: the agent has no value
        Other,    // a type not read here (Opaque, NsapAddress, ...): nothing but its tag
    };
    Kind Type = Kind::Absent;
    QString Text;
    std::int64_t Integer = 0;
    std::uint64_t Unsigned = 0;
    std::uint8_t Tag = 0; // the value's tag as sent
};

struct VarBind {
    QString Object; // dotted decimal
    Value Data;
};

struct GetResponse {
    Version MessageVersion = Version::V1;
    // As sent. A community is a password: never log it or show it.
    QByteArray Community;
    std::int32_t RequestId = 0;
    // 0 = noError; the others as the agent sent them (tooBig 1, noSuchName 2, ...). With an error
    // the agent usually sends the request's bindings back, with NULL values.
    std::int32_t ErrorStatus = 0;
    std::int32_t ErrorIndex = 0;
    QList<VarBind> Bindings;
};

// The GetResponse in a datagram, or nullopt when it is not one for requestId: a version other
// than v1 or v2c, another PDU type, another request id, any malformed or trailing byte, a binding
// that is not an OBJECT IDENTIFIER and one value, or a value whose content does not fit its type.
std::optional<GetResponse> ReadGetResponse(QByteArrayView datagram, std::int32_t requestId);

} // namespace SnmpGet
