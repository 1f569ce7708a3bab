#include "update/FeedServices.h"

#include "core/DNSLookupAPI.h"
#include "core/IP_Addresses.h"
#include "platform/worker/HandOver.h"
#include "update/FeedDecoder.h"
#include "update/UpdateEndpoints.h"
#include "update/UpdateTransfer.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace {

// The most of a reply kept. A feed inflates to at most MaxFeedTextBytes, and its deflate stream is
// no longer than that plus five bytes a block even when nothing compresses; the 64 KiB above it
// take those and the script's trailer. A longer reply holds no feed the reader would take, and
// reading all of it would only keep the window and the decoder busy.
constexpr qsizetype MaxFeedReplyBytes = FeedDecoder::MaxFeedTextBytes + 64 * 1024;
// A reply in a transfer coding is decoded as it comes and reaches this cap before the transfer's
// own bound for such a body, so it ends here like a plain reply.
static_assert(MaxFeedReplyBytes < UpdateTransfer::MaxCodedBodyBytes);

class NetworkFeedFetcher final : public FeedFetcher {
public:
    NetworkFeedFetcher(const UpdateEndpoints& endpoints, const FeedTimeouts& timeouts) : Endpoints(endpoints), Timeouts(timeouts)
    {
        QObject::connect(&Transfer, &UpdateTransfer::Finished, &Transfer, [this](const TransferResult& result) {
            FeedReply reply;
            // A reply too long to keep is still the host's reply; it is read as far as it was kept.
            reply.Received = result.Answered || Overflowed;
            if (reply.Received)
                reply.Body = Body;
            else
                reply.ErrorText = result.ErrorText;
            Body.clear();
            if (auto done = std::exchange(Done, nullptr))
                done(reply);
        });
    }

    void Fetch(const FeedRequest& request, std::function<void(const FeedReply&)> done) override
    {
        Body.clear();
        Overflowed = false;
        Done = std::move(done);
        TransferRequest transfer;
        transfer.Url = request.Url;
        transfer.PinnedAddress = request.PinnedAddress;
        transfer.Agent = QStringLiteral("useragent");
        transfer.Referrer = QStringLiteral("referrer");
        transfer.ConnectTimeoutMs = Timeouts.ConnectMs;
        transfer.IdleTimeoutMs = Timeouts.IdleMs;
        transfer.DeadlineMs = Timeouts.DeadlineMs;
        transfer.CertificateAuthorityFile = Endpoints.CertificateAuthorityFile;
        transfer.PlainHttpOnLoopback = Endpoints.PlainHttpOnLoopback;
        Transfer.Start(transfer, [this](const char* data, qsizetype size) {
            const qsizetype room = MaxFeedReplyBytes - Body.size();
            Body.append(data, std::min(size, room));
            Overflowed = size > room;
            return !Overflowed; // ends the transfer: the rest is not wanted
        });
    }

    void Cancel() override
    {
        Done = nullptr;
        Transfer.Abort();
    }

private:
    UpdateEndpoints Endpoints;
    FeedTimeouts Timeouts;
    UpdateTransfer Transfer;
    QByteArray Body;
    bool Overflowed = false; // the reply went on past MaxFeedReplyBytes
    std::function<void(const FeedReply&)> Done;
};

// The query blocks for the resolver's time-outs, so it runs on a pool thread; its answer comes
// back through the application's event loop and is dropped when it belongs to a lookup no longer
// wanted or to a resolver that is gone.
class NetworkFeedResolver final : public FeedResolver {
public:
    void Resolve(const QString& name, const QString& resolvers, std::function<void(const QString&)> done) override
    {
        const quint64 lookup = ++State->Lookup;
        State->Done = std::move(done);
        std::weak_ptr<LookupState> state = State;
        HandOver::Posting toPool;
        QThreadPool::globalInstance()->start([state, name, resolvers, lookup] {
            HandOver::Arrived();
            const QString answer = DNSLookupAPI::ResolveARecords(name, resolvers);
            HandOver::Posting posting;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [state, lookup, answer] {
                HandOver::Arrived();
                const auto alive = state.lock();
                if (!alive || lookup != alive->Lookup)
                    return;
                if (auto finished = std::exchange(alive->Done, nullptr))
                    finished(FirstUsableAddress(answer));
            }, Qt::QueuedConnection);
        });
    }

    void Cancel() override
    {
        ++State->Lookup;
        State->Done = nullptr;
    }

private:
    // Touched on the window's thread only.
    struct LookupState {
        quint64 Lookup = 0;
        std::function<void(const QString&)> Done;
    };
    std::shared_ptr<LookupState> State = std::make_shared<LookupState>();
};

} // namespace

QString FeedResolver::FirstUsableAddress(const QString& answer)
{
    for (const QString& entry : answer.split(u' ', Qt::SkipEmptyParts)) {
        const auto address = IP_Addresses::ParseDottedQuad(entry);
        if (!address)
            continue;
        const std::uint32_t first = *address >> 24;
        if (first == 0 || first >= 224)
            continue;
        return entry;
    }
    return QString();
}

std::unique_ptr<FeedFetcher> MakeNetworkFeedFetcher(const UpdateEndpoints& endpoints, const FeedTimeouts& timeouts)
{
    return std::make_unique<NetworkFeedFetcher>(endpoints, timeouts);
}

std::unique_ptr<FeedResolver> MakeNetworkFeedResolver()
{
    return std::make_unique<NetworkFeedResolver>();
}
