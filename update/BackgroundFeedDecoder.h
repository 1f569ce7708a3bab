#pragma once
// Reading a reply of the update service off the window's thread. Deciphering, inflating and
// reading the sections of a reply near the size caps (a deflate bomb, a text full of half tags)
// takes far longer than a frame, so it runs on a pool thread and its result comes back through
// the application's event loop, on the window's thread.

#include "update/FeedDecoder.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>

class BackgroundFeedDecoder {
public:
    BackgroundFeedDecoder() = default;
    // A decode still running is forgotten: its result is dropped when it comes.
    ~BackgroundFeedDecoder();
    BackgroundFeedDecoder(const BackgroundFeedDecoder&) = delete;
    BackgroundFeedDecoder& operator=(const BackgroundFeedDecoder&) = delete;

    // Decodes reply; done runs once, later, on the application's main thread (where this object
    // lives), unless Cancel or another Decode comes first.
    void Decode(const QByteArray& reply, FeedSource source, std::function<void(const FeedDecoder::DecodedFeed&)> done);
    void Cancel();

private:
    // Touched on the main thread only; the pool thread holds no more than a weak reference.
    struct Pending {
        quint64 Run = 0;
        std::function<void(const FeedDecoder::DecodedFeed&)> Done;
    };
    std::shared_ptr<Pending> State = std::make_shared<Pending>();
};
