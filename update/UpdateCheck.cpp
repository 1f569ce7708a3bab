/*
 * Runs one update check as a chain of callbacks. An exchange with the web host comes first; when
 * it gets no reply, HostStep moves on to looking up the bare domain, first through the system
 * resolvers and then through one public resolver, and each address found reruns the exchange
 * pinned to it. Finish is the single exit: it clears Running and emits the outcome.
 */
#include "update/UpdateCheck.h"

#include "core/Shell.h"

#include <QRandomGenerator>

#include <algorithm>

UpdateCheck::UpdateCheck(const UpdateEndpoints& endpoints, FeedFetcher& fetcher, FeedResolver& resolver,
                         UpdateCheckHost& host, QObject* parent)
    : QObject(parent), Endpoints(endpoints), Resolver(resolver), FeedRun(endpoints, fetcher, host),
      Random([](int lowest, int highest) { return int(QRandomGenerator::global()->bounded(lowest, highest + 1)); })
{
}

bool UpdateCheck::CheckWebUpdate(UpdateMode mode, bool onDemand)
{
    if (Running)
        return false;
    Running = true;
    Mode = mode;
    OnDemand = onDemand;
    HostStep = 1;
    ReplyReceived = false;
    Outcome = UpdateCheckOutcome::NoReply;
    CurrentHost = Endpoints.WebHost;
    // An empty pinned address lets the first exchange look the web host up by name as usual.
    RunExchange(QString());
    return true;
}

void UpdateCheck::RunExchange(const QString& pinnedAddress)
{
    FeedRun.Run(Mode, pinnedAddress, [this](const ExchangeResult& result) { OnExchangeDone(result); });
}

void UpdateCheck::OnExchangeDone(const ExchangeResult& result)
{
    Outcome = result.Outcome;
    // Any reply, even one without a feed, settles the check: only silence tries another address.
    if (result.ReplyReceived) {
        ReplyReceived = true;
        Finish();
        return;
    }
    // Step 1 has just failed, so the lookup through the system resolvers begins; step 3 has no
    // further fallback.
    if (HostStep == 1) {
        HostStep = 2;
        ResolveUpdateHost(Endpoints.SystemResolvers);
    } else if (HostStep == 2) {
        TryPublicResolver();
    } else {
        Finish();
    }
}

void UpdateCheck::ResolveUpdateHost(const QString& resolvers)
{
    Resolver.Resolve(Endpoints.BareDomain, resolvers, [this](const QString& address) { OnResolved(address); });
}

void UpdateCheck::OnResolved(const QString& address)
{
    if (address.isEmpty()) {
        // A failed lookup at step 2 still falls through to a public resolver; a failed lookup at
        // step 3 ends the check.
        if (HostStep == 2)
            TryPublicResolver();
        else
            Finish();
        return;
    }
    CurrentHost = address;
    RunExchange(address);
}

void UpdateCheck::TryPublicResolver()
{
    if (Endpoints.PublicResolvers.isEmpty()) {
        Finish();
        return;
    }
    HostStep = 3;
    const int last = int(Endpoints.PublicResolvers.size()) - 1;
    // The clamp keeps a replaced random function inside the list: with three resolvers last is 2,
    // and a draw of 5 picks index 2.
    ResolveUpdateHost(Endpoints.PublicResolvers.at(std::clamp(Random(0, last), 0, last)));
}

void UpdateCheck::Finish()
{
    Running = false;
    // Without a reply the result is NoReply, whatever Outcome the last exchange left.
    const UpdateCheckOutcome outcome = ReplyReceived ? Outcome : UpdateCheckOutcome::NoReply;
    if (OnDemand && Mode == UpdateMode::Update && outcome != UpdateCheckOutcome::UpdateOffered)
        Shell::Current().ShowMessage(QStringLiteral("No new update found."), MessageIcon::Information, MessageButtons::Ok);
    emit Finished(outcome);
}
