// GetResponses come from any host that answers on port 161. A datagram read as one fills the
// datagram exactly (one byte more and it is refused), carries our request id, and every object
// it names is one a request can ask for again: built into a request and read back, the objects
// come out the same. Texts are short and printable.

#include "FuzzInput.h"

#include "scanner/SnmpGet.h"

#include <QByteArray>

namespace {

constexpr std::int32_t RequestId = 0x3A5C7E01; // the id of the seed answers

bool IsPrintableText(const QString& text)
{
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return true;
}

void CheckObjectsRebuild(const SnmpGet::GetResponse& response)
{
    if (response.Bindings.isEmpty())
        return;
    QStringList objects;
    for (const SnmpGet::VarBind& binding : response.Bindings)
        objects.append(binding.Object);
    auto request = SnmpGet::BuildGetRequest(response.MessageVersion, "", RequestId, objects);
    FuzzInput::Require(request.has_value(), "an object read is an object a request can name");
    // The request turned into an answer: its PDU follows the message header, the version and the
    // empty community.
    const qsizetype headerBytes = 2 + ((*request)[1] & 0x80 ? (*request)[1] & 0x7F : 0);
    const qsizetype pduAt = headerBytes + 3 + 2;
    FuzzInput::Require(request->size() > pduAt && quint8((*request)[pduAt]) == 0xA0, "the request has its PDU there");
    (*request)[pduAt] = char(0xA2);
    const auto again = SnmpGet::ReadGetResponse(*request, RequestId);
    FuzzInput::Require(again.has_value() && again->Bindings.size() == response.Bindings.size(),
                       "the rebuilt request reads back");
    for (qsizetype i = 0; i < objects.size(); ++i)
        FuzzInput::Require(again->Bindings[i].Object == objects[i], "objects read back unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto response = SnmpGet::ReadGetResponse(datagram, RequestId);
    if (!response)
        return 0;
    FuzzInput::Require(response->RequestId == RequestId, "only our request id");
    const SnmpGet::Version version = response->MessageVersion;
    FuzzInput::Require(version == SnmpGet::Version::V1 || version == SnmpGet::Version::V2c, "v1 or v2c");
    FuzzInput::Require(!SnmpGet::ReadGetResponse(datagram + '\0', RequestId), "the message fills the datagram");
    FuzzInput::Require(!SnmpGet::ReadGetResponse(datagram, RequestId + 1), "another id is refused");
    FuzzInput::Require(response->Community.size() < datagram.size(), "the community lies inside the datagram");
    for (const SnmpGet::VarBind& binding : response->Bindings) {
        const SnmpGet::Value& value = binding.Data;
        FuzzInput::Require(value.Text.size() <= SnmpGet::MaxTextChars, "texts are cut");
        FuzzInput::Require(IsPrintableText(value.Text), "texts are printable");
        if (value.Type == SnmpGet::Value::Kind::TimeTicks || value.Type == SnmpGet::Value::Kind::Gauge)
            FuzzInput::Require(value.Unsigned <= 0xFFFFFFFFu, "32-bit types stay in 32 bits");
        if (value.Type == SnmpGet::Value::Kind::Integer)
            FuzzInput::Require(value.Integer >= INT32_MIN && value.Integer <= INT32_MAX, "INTEGER is 32 bits");
    }
    CheckObjectsRebuild(*response);
    return 0;
}
