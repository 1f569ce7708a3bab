/*
 * Drives one update check as a two-stage sequence. StartAttempt fetches the script (stage 1) or
 * the static file (stage 2), and OnReply retries a request that got no reply up to
 * AttemptsPerStage times. A non-empty body goes to the background decoder and then to ActOnFeed,
 * and EndOfStage either finishes or waits and moves on to stage 2. All waits share one single-shot
 * timer and one AfterWait callback; Run resets every flag and starts the sequence, and Finish
 * hands the result to Done once.
 */
#include "update/FeedExchange.h"

#include "core/Shell.h"
#include "update/FeedDecoder.h"
#include "update/UpdateCheckHost.h"

#include <QLocale>

namespace {

// A blank line between the parts of a message.
const QString Twice = QStringLiteral("\r\n\r\n");

} // namespace

FeedExchange::FeedExchange(const UpdateEndpoints& endpoints, FeedFetcher& fetcher, UpdateCheckHost& host, QObject* parent)
    : QObject(parent), Endpoints(endpoints), Fetcher(fetcher), Host(host)
{
    WaitTimer.setSingleShot(true);
    connect(&WaitTimer, &QTimer::timeout, this, [this] {
        // AfterWait is emptied before it runs, so a callback that calls WaitThen again keeps its
        // new wait.
        if (auto next = std::exchange(AfterWait, nullptr))
            next();
    });
}

void FeedExchange::Run(UpdateMode mode, const QString& pinnedAddress, std::function<void(const ExchangeResult&)> done)
{
    // Cancelling first drops any fetch, decode, wait or callback of an earlier run, so nothing
    // from that run reaches the new Done.
    Cancel();
    Mode = mode;
    PinnedAddress = pinnedAddress;
    Done = std::move(done);
    Stage = 1;
    Attempt = 0;
    LastError.clear();
    ReplyReceived = NextStage = Result = VersionsEqual = NewsShown = false;
    Outcome = UpdateCheckOutcome::NoReply;
    StartAttempt();
}

void FeedExchange::Cancel()
{
    Fetcher.Cancel();
    Decoder.Cancel();
    WaitTimer.stop();
    AfterWait = nullptr;
    Done = nullptr;
}

void FeedExchange::StartAttempt()
{
    // Attempt counts from 1 within a stage, so the third failure reaches AllAttemptsFailed when
    // AttemptsPerStage is 3.
    ++Attempt;
    const QUrl url = Stage == 1 ? UpdateUrls::ScriptUrl(Endpoints, Installed.ToText()) : UpdateUrls::StaticFileUrl(Endpoints);
    Fetcher.Fetch({url, PinnedAddress}, [this](const FeedReply& reply) { OnReply(reply); });
}

void FeedExchange::OnReply(const FeedReply& reply)
{
    if (!reply.Received) {
        LastError = reply.ErrorText;
        WaitThen(Timing.AttemptWaitMs, [this] {
            if (Attempt < AttemptsPerStage)
                StartAttempt();
            else
                AllAttemptsFailed();
        });
        return;
    }
    ReplyReceived = true;
    // An empty body in stage 1 just moves on to the static file; in stage 2 it ends the check as
    // NoFeed with a message.
    if (reply.Body.isEmpty()) {
        if (Stage == 1) {
            NextStage = true;
        } else {
            Outcome = UpdateCheckOutcome::NoFeed;
            Shell::Current().ShowMessage(
                QStringLiteral("There was a problem accessing our web file.  Please contact us if this error continues.")
                    + Twice + QStringLiteral("Error: ") + Twice,
                MessageIcon::Error, MessageButtons::Ok);
        }
    } else {
        ReadReply(reply.Body);
        return; // the stage ends once the reply is read
    }
    EndOfStage();
}

void FeedExchange::AllAttemptsFailed()
{
    if (Stage == 1)
        NextStage = true;
    else
        Shell::Current().ShowMessage(QStringLiteral("Error checking for updates: ") + LastError + Twice
                                         + QStringLiteral("Please check your anti-virus or firewall or try again later."),
                                     MessageIcon::Warning, MessageButtons::Ok);
    EndOfStage();
}

void FeedExchange::ReadReply(const QByteArray& body)
{
    const FeedSource source = Stage == 1 ? FeedSource::Script : FeedSource::StaticFile;
    // The body is captured so that a reply without a feed can be shown as an excerpt in the
    // message.
    Decoder.Decode(body, source, [this, body](const FeedDecoder::DecodedFeed& decoded) {
        ActOnFeed(decoded, body);
        EndOfStage();
    });
}

void FeedExchange::ActOnFeed(const FeedDecoder::DecodedFeed& decoded, const QByteArray& body)
{
    const FeedContent& feed = decoded.Feed;
    if (Mode == UpdateMode::News) {
        const QUrl link(feed.NewsLink);
        if (UpdateUrls::IsAcceptedUrl(link, Endpoints.PlainHttpOnLoopback)) {
            NewsShown = true;
            Outcome = UpdateCheckOutcome::NewsShown;
            Host.ShowNewsPage(link);
        } else if (Outcome != UpdateCheckOutcome::NewsShown) {
            Outcome = UpdateCheckOutcome::NoFeed;
        }
        return;
    }
    ReadUpdate(feed, body, decoded.HighestIndex);
}

void FeedExchange::ReadUpdate(const FeedContent& feed, const QByteArray& body, qsizetype highestIndex)
{
    if (!feed.IsValid()) {
        Outcome = UpdateCheckOutcome::NoFeed;
        // The detail is "b" and the highest byte index, then an excerpt of the raw reply; for
        // example, 4096 bytes left after decoding give "b4095".
        ShowFeedProblem(QStringLiteral("b%1").arg(highestIndex) + Twice + PrintableExcerpt(body));
        return;
    }
    // The host learns of every valid feed before its version is judged.
    Host.FeedArrived(feed);
    switch (JudgeOfferedVersion(feed.OfferedVersion, Installed, Host.IsBetaBuild())) {
    case VersionVerdict::UpdateOffered: {
        const QUrl link(feed.DownloadLink);
        if (!UpdateUrls::IsAcceptedUrl(link, Endpoints.PlainHttpOnLoopback)) {
            Outcome = UpdateCheckOutcome::NoFeed;
            ShowFeedProblem(QStringLiteral("the download address is not a secure web address."));
            return;
        }
        Result = true;
        Outcome = UpdateCheckOutcome::UpdateOffered;
        Host.OfferUpdate({Installed, feed.OfferedVersion, feed.ReleaseDate, link, feed.Notes});
        return;
    }
    case VersionVerdict::Same:
        Result = false;
        VersionsEqual = true;
        Outcome = UpdateCheckOutcome::UpToDate;
        return;
    case VersionVerdict::InstalledNewer:
        // Result set without NextStage ends the check after this stage, as an offer does.
        Result = true;
        Outcome = UpdateCheckOutcome::InstalledNewer;
        return;
    case VersionVerdict::Unreadable:
        Outcome = UpdateCheckOutcome::NoFeed;
        ShowFeedProblem(QStringLiteral("the offered version is no version."));
        return;
    }
}

void FeedExchange::ShowFeedProblem(const QString& detail)
{
    Shell::Current().ShowMessage(
        QStringLiteral("There was a problem with the web update file.  Please contact us if this error continues.") + Twice
            + QStringLiteral("Error: ") + detail,
        MessageIcon::Error, MessageButtons::Ok);
}

void FeedExchange::EndOfStage()
{
    // News is shown once: a second stage would only open the same page again.
    if (VersionsEqual || (!NextStage && Result) || NewsShown) {
        Finish();
        return;
    }
    WaitThen(Timing.StageWaitMs, [this] {
        if (Stage == 1) {
            Stage = 2;
            Attempt = 0;
            StartAttempt();
        } else {
            Finish();
        }
    });
}

void FeedExchange::WaitThen(int ms, std::function<void()> next)
{
    // Only one wait is pending at a time: a new one replaces AfterWait and restarts the timer.
    AfterWait = std::move(next);
    WaitTimer.start(ms);
}

void FeedExchange::Finish()
{
    ExchangeResult result;
    result.ReplyReceived = ReplyReceived;
    // Without any reply the outcome is NoReply, whatever Outcome holds.
    result.Outcome = ReplyReceived ? Outcome : UpdateCheckOutcome::NoReply;
    if (auto done = std::exchange(Done, nullptr))
        done(result);
}

QString FeedExchange::PrintableExcerpt(const QByteArray& reply)
{
    QString text;
    for (qsizetype i = 0; i < reply.size() && text.size() < MaxReplyExcerpt; ++i) {
        const auto c = static_cast<unsigned char>(reply[i]);
        // Bytes 0x20 to 0x7E, CR and LF are kept; a tab and every other byte become ".".
        const bool printable = (c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n';
        text += printable ? QChar(c) : QChar(u'.');
    }
    return text;
}

QString UpdateOffer::AvailableText() const
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A fixed English locale gives the same text on every system; an invalid date leaves
    // "(Released on )".
    const QString date = ReleaseDate.isValid() ? english.toString(ReleaseDate, QStringLiteral("dddd, MMMM dd, yyyy")) : QString();
    return OfferedVersion + QStringLiteral(" (Released on ") + date + u')';
}
