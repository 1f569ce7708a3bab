#include "scanner/SnmpProbe.h"

#include "scanner/DeviceFacts.h"
#include "scanner/PrintableText.h"
#include "scanner/ProbeContext.h"
#include "scanner/SnmpGet.h"
#include "scanner/UdpExchange.h"

#include <QRandomGenerator>

#include <limits>
#include <optional>

namespace SnmpProbe {

namespace {

constexpr std::uint16_t SnmpPort = 161;
constexpr QChar CommunitySeparator = QLatin1Char('|');

// v2c first: an agent lacking one object still gives the others (a v1 get fails as a whole); v1 for
// agents that know nothing newer.
constexpr SnmpGet::Version Versions[] = {SnmpGet::Version::V2c, SnmpGet::Version::V1};

enum class Asked { Answered, Silent, Over };

// Request ids are positive: some agents mishandle negative ones.
std::int32_t RandomRequestId()
{
    return QRandomGenerator::system()->bounded(1, std::numeric_limits<std::int32_t>::max());
}

// Takes each system object the answer gives with the type it should have; an object the agent
// lacks, or one of another type, stays unknown.
void Fill(const SnmpGet::GetResponse& response, DeviceFacts& facts)
{
    using Kind = SnmpGet::Value::Kind;
    facts.SnmpAnswered = true;
    for (const SnmpGet::VarBind& binding : response.Bindings) {
        const SnmpGet::Value& value = binding.Data;
        if (binding.Object == QLatin1String(SnmpGet::SysDescr) && value.Type == Kind::Text)
            facts.SysDescr = PrintableText::Collapsed(value.Text, SnmpGet::MaxTextChars);
        else if (binding.Object == QLatin1String(SnmpGet::SysObjectID) && value.Type == Kind::ObjectId)
            facts.SysObjectId = value.Text;
        else if (binding.Object == QLatin1String(SnmpGet::SysUpTime) && value.Type == Kind::TimeTicks)
            facts.SysUpTimeTicks = std::int64_t(value.Unsigned);
        else if (binding.Object == QLatin1String(SnmpGet::SysName) && value.Type == Kind::Text)
            facts.SysName = PrintableText::Collapsed(value.Text, SnmpGet::MaxTextChars);
    }
}

// One question per community in one version, sent at once under one count of "UDPSema": an agent
// answers the community it knows and stays silent on the others, so asking them one after another
// would cost a time-out for every wrong one.
Asked Ask(std::uint32_t address, SnmpGet::Version version, const QStringList& communities, int timeoutMs,
          const ProbeContext& context, DeviceFacts& facts)
{
    if (context.Stopped())
        return Asked::Over;
    const SemaphoreSlot slot(QStringLiteral("UDPSema"), context, timeoutMs);
    if (!slot.MayProceed())
        return Asked::Over;
    QList<QByteArray> requests;
    QList<std::int32_t> requestIds;
    for (const QString& community : communities) {
        const std::int32_t requestId = RandomRequestId();
        const std::optional<QByteArray> request =
            SnmpGet::BuildGetRequest(version, community.toUtf8(), requestId, SnmpGet::SystemObjects());
        if (!request)
            continue;
        requests << *request;
        requestIds << requestId;
    }
    if (requests.isEmpty())
        return Asked::Over;
    std::optional<SnmpGet::GetResponse> response;
    const UdpExchange::Result result = UdpExchange::Exchange(
        address, SnmpPort, requests,
        [&](QByteArrayView datagram) {
            for (const std::int32_t requestId : requestIds) {
                response = SnmpGet::ReadGetResponse(datagram, requestId);
                if (response)
                    return true;
            }
            return false;
        },
        timeoutMs, context);
    switch (result.Kind) {
    case UdpExchange::Outcome::Answered:
        if (!response)
            return Asked::Over;
        Fill(*response, facts);
        return Asked::Answered;
    case UdpExchange::Outcome::Silent:
        return Asked::Silent;
    case UdpExchange::Outcome::Refused:
    case UdpExchange::Outcome::Unreachable:
    case UdpExchange::Outcome::Stopped:
        break;
    }
    return Asked::Over;
}

} // namespace

QStringList SplitCommunities(const QString& setting)
{
    QStringList communities;
    for (const QString& entry : setting.split(CommunitySeparator, Qt::SkipEmptyParts)) {
        if (entry.toUtf8().size() > MaxCommunityBytes)
            continue;
        communities.append(entry);
        if (communities.size() == MaxCommunities)
            break;
    }
    return communities;
}

bool Run(std::uint32_t address, const QStringList& communities, int timeoutMs, const ProbeContext& context,
         DeviceFacts& facts)
{
    if (communities.isEmpty())
        return false;
    for (const SnmpGet::Version version : Versions) {
        switch (Ask(address, version, communities, timeoutMs, context, facts)) {
        case Asked::Answered:
            return true;
        case Asked::Over:
            return false;
        case Asked::Silent:
            break;
        }
    }
    return false;
}

} // namespace SnmpProbe
