/*
 * Runs FeedDecoder::DecodeFeed on a pool thread and posts the result back to the application
 * object's thread. A run number in the shared Pending state decides whether that result is still
 * wanted, and Decode and Cancel each move it on, so only the newest run can reach its callback.
 */
#include "update/BackgroundFeedDecoder.h"

#include "platform/worker/HandOver.h"

#include <QCoreApplication>
#include <QThreadPool>

BackgroundFeedDecoder::~BackgroundFeedDecoder()
{
    Cancel();
}

void BackgroundFeedDecoder::Decode(const QByteArray& reply, FeedSource source,
                                   std::function<void(const FeedDecoder::DecodedFeed&)> done)
{
    const quint64 run = ++State->Run;
    State->Done = std::move(done);
    std::weak_ptr<Pending> pending = State;
    HandOver::Posting toPool;
    QThreadPool::globalInstance()->start([pending, reply, source, run] {
        HandOver::Arrived();
        FeedDecoder::DecodedFeed decoded = FeedDecoder::DecodeFeed(reply, source);
        HandOver::Posting posting;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, run, decoded = std::move(decoded)] {
                HandOver::Arrived();
                const auto alive = pending.lock();
                // The result is dropped when the decoder is gone or a later Decode or Cancel
                // changed Run; std::exchange empties Done, so the callback runs at most once.
                if (!alive || run != alive->Run)
                    return;
                if (auto finished = std::exchange(alive->Done, nullptr))
                    finished(decoded);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundFeedDecoder::Cancel()
{
    ++State->Run;
    State->Done = nullptr;
}
