#pragma once
// One exchange with one host of the update service: the update script first, then the static feed
// file, up to three attempts each, with the waits between them on a timer so the window keeps
// running. Any answer counts as a reply, an error page included; only a request that got none is
// tried again. Each reply is decoded off the window's thread; the exchange then acts on the feed
// through UpdateCheckHost; messages go through Shell.

#include "update/BackgroundFeedDecoder.h"
#include "update/FeedServices.h"
#include "update/ProgramVersion.h"
#include "update/UpdateEndpoints.h"

#include <QObject>
#include <QTimer>
#include <functional>

class UpdateCheckHost;
struct FeedContent;

enum class UpdateMode { Update, News };

// What a check came to.
enum class UpdateCheckOutcome {
    NoReply,        // no host answered
    NoFeed,         // an answer, but no valid feed in it
    UpdateOffered,  // the download dialog was opened
    UpToDate,       // the offered version is the installed one
    InstalledNewer, // the offered version is older than the installed one
    NewsShown,      // the news page was opened
};

struct ExchangeResult {
    bool ReplyReceived = false;
    UpdateCheckOutcome Outcome = UpdateCheckOutcome::NoReply;
};

struct ExchangeTiming {
    int AttemptWaitMs = 1000; // after each failed attempt
    int StageWaitMs = 2000;   // after a stage that did not settle the check
};

class FeedExchange : public QObject {
    Q_OBJECT
public:
    static constexpr int AttemptsPerStage = 3;
    // The most of a reply shown in a message when it held no feed.
    static constexpr qsizetype MaxReplyExcerpt = 300;

    FeedExchange(const UpdateEndpoints& endpoints, FeedFetcher& fetcher, UpdateCheckHost& host, QObject* parent = nullptr);

    void SetTiming(const ExchangeTiming& timing) { Timing = timing; }
    void SetInstalledVersion(const ProgramVersion& version) { Installed = version; }

    // Runs the exchange against the endpoints' web host, connecting to pinnedAddress when it is
    // not "". done runs once at the end, from the event loop.
    void Run(UpdateMode mode, const QString& pinnedAddress, std::function<void(const ExchangeResult&)> done);
    void Cancel();

    // A reply as a message may show it: at most MaxReplyExcerpt characters, every byte outside
    // printable ASCII (line breaks aside) shown as ".".
    static QString PrintableExcerpt(const QByteArray& reply);

private:
    void StartAttempt();
    void OnReply(const FeedReply& reply);
    void AllAttemptsFailed();
    void ReadReply(const QByteArray& body);
    void ActOnFeed(const FeedDecoder::DecodedFeed& decoded, const QByteArray& body);
    void ReadUpdate(const FeedContent& feed, const QByteArray& body, qsizetype highestIndex);
    void ShowFeedProblem(const QString& detail);
    void EndOfStage();
    void WaitThen(int ms, std::function<void()> next);
    void Finish();

    UpdateEndpoints Endpoints;
    FeedFetcher& Fetcher;
    UpdateCheckHost& Host;
    ExchangeTiming Timing;
    ProgramVersion Installed = ProgramVersion::Installed();
    BackgroundFeedDecoder Decoder;
    QTimer WaitTimer;
    std::function<void()> AfterWait;
    std::function<void(const ExchangeResult&)> Done;

    UpdateMode Mode = UpdateMode::Update;
    QString PinnedAddress;
    int Stage = 1;
    int Attempt = 0;
    QString LastError;
    bool ReplyReceived = false;
    bool NextStage = false;
    bool Result = false;
    bool VersionsEqual = false;
    bool NewsShown = false;
    UpdateCheckOutcome Outcome = UpdateCheckOutcome::NoReply;
};
