#pragma once
// What the update check needs of the network, as two small interfaces so tests script them: a
// fetcher that gets one feed address, and a resolver that looks a name up through chosen servers.
// Both answer later, from the event loop, never inside the call.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

struct FeedRequest {
    QUrl Url;
    QString PinnedAddress; // "" or the IPv4 address to connect to
};

struct FeedReply {
    // The host answered. An error status (404, 500) is an answer too, and so is one too long for
    // any feed, whose beginning alone is kept: the host is there, so its body is read like any
    // other, and no other address is tried.
    bool Received = false;
    QString ErrorText;     // when not received
    QByteArray Body;
};

class FeedFetcher {
public:
    virtual ~FeedFetcher() = default;
    // Starts one request; done runs once, later. A request still running is dropped first.
    virtual void Fetch(const FeedRequest& request, std::function<void(const FeedReply&)> done) = 0;
    virtual void Cancel() = 0;
};

class FeedResolver {
public:
    virtual ~FeedResolver() = default;
    // Looks up the A records of name through resolvers (blank-separated addresses; "" for the
    // computer's own). done runs once, later, with the first valid address of the answer, or "".
    virtual void Resolve(const QString& name, const QString& resolvers, std::function<void(const QString&)> done) = 0;
    virtual void Cancel() = 0;

    // The first address of a blank-separated answer that is a usable unicast IPv4 address (not
    // 0.0.0.0/8, multicast or broadcast); "" when there is none.
    static QString FirstUsableAddress(const QString& answer);
};

struct UpdateEndpoints;

// The time limits of one feed request. The feed is a few kilobytes: on any live link it arrives
// well within a second, so the whole request gets the connection's time-out once for the set-up
// and once for the answer, and a host that only trickles counts as one that did not answer.
struct FeedTimeouts {
    int ConnectMs = 5000;
    int IdleMs = 5000;
    int DeadlineMs = 10000;
};

// The real ones: HTTPS over libcurl, and DNS queries run off the window's thread.
std::unique_ptr<FeedFetcher> MakeNetworkFeedFetcher(const UpdateEndpoints& endpoints, const FeedTimeouts& timeouts = {});
std::unique_ptr<FeedResolver> MakeNetworkFeedResolver();
