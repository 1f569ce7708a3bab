#pragma once
// The update and news check: one exchange with the maker's web host and, when it gives no reply at
// all, with an address of the maker's domain from DNS, first through the computer's resolvers,
// then through one resolver drawn from the configured public ones. The connection is then pinned
// to that address while the web host's name stays in the address, so the certificate is still
// checked against it. Only one check runs at a time.

#include "update/FeedExchange.h"

#include <QObject>
#include <functional>

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(const UpdateEndpoints& endpoints, FeedFetcher& fetcher, FeedResolver& resolver, UpdateCheckHost& host,
                QObject* parent = nullptr);

    // Starts a check. onDemand: the user asked for it, so a check that offers nothing says "No
    // new update found." at its end. False, and nothing happens, while a check runs.
    bool CheckWebUpdate(UpdateMode mode, bool onDemand);
    bool IsRunning() const { return Running; }

    // The host the last exchange went to: the web host's name, or the address it was pinned to.
    const QString& UpdateHost() const { return CurrentHost; }

    // Draws the public resolver's index from lowest to highest, both included (tests fix it).
    void SetRandom(std::function<int(int lowest, int highest)> random) { Random = std::move(random); }
    FeedExchange& Exchange() { return FeedRun; }

signals:
    void Finished(UpdateCheckOutcome outcome);

private:
    void RunExchange(const QString& pinnedAddress);
    void OnExchangeDone(const ExchangeResult& result);
    void ResolveUpdateHost(const QString& resolvers);
    void OnResolved(const QString& address);
    void TryPublicResolver();
    void Finish();

    UpdateEndpoints Endpoints;
    FeedResolver& Resolver;
    FeedExchange FeedRun;
    std::function<int(int, int)> Random;

    bool Running = false;
    bool OnDemand = false;
    UpdateMode Mode = UpdateMode::Update;
    // 1: the web host; 2: an address from the computer's resolvers; 3: from a public resolver.
    int HostStep = 1;
    QString CurrentHost;
    bool ReplyReceived = false;
    UpdateCheckOutcome Outcome = UpdateCheckOutcome::NoReply;
};
