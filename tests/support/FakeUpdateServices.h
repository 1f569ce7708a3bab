#pragma once
// Scripted stand-ins for the update check's network and window: a fetcher that answers from a
// list, a resolver that answers from a table, and a host that records what the check asked of it.

#include "update/FeedDecoder.h"
#include "update/FeedServices.h"
#include "update/UpdateCheckHost.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <deque>

class ScriptedFetcher final : public FeedFetcher {
public:
    void Fetch(const FeedRequest& request, std::function<void(const FeedReply&)> done) override
    {
        Requests.push_back(request);
        FeedReply reply;
        reply.ErrorText = QStringLiteral("Couldn't reach: ") + request.Url.toString();
        if (!Replies.empty()) {
            reply = Replies.front();
            Replies.pop_front();
        }
        Done = std::move(done);
        QTimer::singleShot(0, &Context, [this, reply] {
            if (auto finished = std::exchange(Done, nullptr))
                finished(reply);
        });
    }
    void Cancel() override { Done = nullptr; }

    static FeedReply Answer(const QByteArray& body) { return {true, QString(), body}; }
    static FeedReply Silence() { return {false, QStringLiteral("timed out"), {}}; }

    std::deque<FeedReply> Replies; // once empty, every request fails
    QList<FeedRequest> Requests;

private:
    QObject Context;
    std::function<void(const FeedReply&)> Done;
};

class ScriptedResolver final : public FeedResolver {
public:
    void Resolve(const QString& name, const QString& resolvers, std::function<void(const QString&)> done) override
    {
        Asked.push_back({name, resolvers});
        const QString answer = Answers.value(resolvers);
        QTimer::singleShot(0, &Context, [answer, done = std::move(done)] { done(FirstUsableAddress(answer)); });
    }
    void Cancel() override {}

    QMap<QString, QString> Answers; // by resolver list ("" for the computer's own)
    QList<QPair<QString, QString>> Asked;

private:
    QObject Context;
};

class RecordingUpdateHost final : public UpdateCheckHost {
public:
    void FeedArrived(const FeedContent& feed) override { Feeds.push_back(feed); }
    void OfferUpdate(const UpdateOffer& offer) override { Offers.push_back(offer); }
    void ShowNewsPage(const QUrl& url) override { NewsPages.push_back(url); }
    bool IsBetaBuild() const override { return Beta; }

    QList<FeedContent> Feeds;
    QList<UpdateOffer> Offers;
    QList<QUrl> NewsPages;
    bool Beta = false;
};
