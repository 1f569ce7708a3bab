/*
 * Runs one HTTP GET through CurlHandles without blocking for long. Start checks the arguments,
 * sets up the easy handle and records the start time; a driver then calls Step until it returns
 * true. Each Step either takes a completion code from Curl.Step and hands it to Finish, ends the
 * transfer when a Clock-measured limit has passed, or waits briefly on the network. OnBody and
 * OnHeader are library callbacks that get this object through the data pointers; they fill
 * Received, keep the latest reason phrase and refresh LastActivityMs, which Step's idle check
 * reads. Finish and Abort turn the outcome into Result and release the handles.
 */
#include "core/HttpTransfer.h"

#include "core/Clock.h"

#include <curl/curl.h>

namespace {

// Passed to CURLOPT_MAXREDIRS, so a chain longer than this ends the transfer with a library error.
constexpr long MaxRedirects = 10;
// The comma-separated list that both the first request and every redirect target must match, so a
// redirect to another scheme is refused.
constexpr char AllowedProtocols[] = "http,https";

} // namespace

HttpTransfer::HttpTransfer() = default;

HttpTransfer::~HttpTransfer()
{
    // Frees the handles of a transfer dropped before it finished.
    Release();
}

bool HttpTransfer::Start(const QString& url, const QString& referrer, const QString& agent, int timeoutMs)
{
    // Stored before any check so that every error text, including the empty-URL one, can name it.
    Url = url;
    if (url.isEmpty()) {
        Result = QStringLiteral("ERROR: No input URL");
        Finished = true;
        return false;
    }
    UrlBytes = url.toUtf8();
    RefererBytes = referrer.toUtf8();
    AgentBytes = agent.toUtf8();
    TimeoutMs = timeoutMs;

    if (!Curl.Create()) {
        Result = QStringLiteral("ERROR opening %1: %2 (%3)")
                     .arg(url)
                     .arg(CurlHandles::FailedInit)
                     .arg(CurlHandles::Message(CurlHandles::FailedInit));
        Finished = true;
        return false;
    }
    CURL* easy = static_cast<CURL*>(Curl.Easy());

    // Connection set-up is bounded by the library; waits for data by Step, against Clock.
    const CURLcode timeoutSet = curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // A non-positive time-out is refused as well and reported with CURLE_BAD_FUNCTION_ARGUMENT's
    // number, because with TimeoutMs at 0 or below, Step's idle check and DeadlineMs would end the
    // transfer at once.
    if (timeoutSet != CURLE_OK || timeoutMs <= 0) {
        const int code = timeoutSet != CURLE_OK ? int(timeoutSet) : int(CURLE_BAD_FUNCTION_ARGUMENT);
        Result = QStringLiteral("%1 at: CURLOPT_CONNECTTIMEOUT_MS").arg(code);
        Finished = true;
        return false;
    }

    // Backstops in the library's own time should the program clock stand still (a test clock):
    // a connection that moves less than a byte a second for a little longer than the time-out
    // ends, and so does one that outlasts the whole transfer's deadline.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds plus two, for example 2500 ms gives 2 + 2 = 4 seconds.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(timeoutMs / 1000 + 2));
    // Needs TimeoutMs, which was set above; with 2500 ms the library stops the transfer after 5000
    // ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(DeadlineMs()));

    curl_easy_setopt(easy, CURLOPT_URL, UrlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, AllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, AllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps the library from using signals for its time-outs, which matters when other threads are
    // running.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Lets the library refuse a body whose announced length is too large; OnBody applies the same
    // limit to bodies that announce no length.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBodyBytes));
    if (!RefererBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_REFERER, RefererBytes.constData());
    if (!AgentBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, AgentBytes.constData());
    Curl.AskNoCache();
    // The callbacks are static, so this object is passed as their data pointer and recovered by a
    // cast.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

    Curl.Begin();
    // Both marks start after Begin; OnBody and OnHeader move LastActivityMs forward.
    StartMs = LastActivityMs = Clock::Current().NowMs();
    return true;
}

bool HttpTransfer::Step(int waitMs)
{
    if (Finished)
        return true;
    if (const std::optional<int> code = Curl.Step()) {
        Finish(*code);
        return true;
    }
    const std::int64_t now = Clock::Current().NowMs();
    // Example with TimeoutMs 3000: if the last byte came at 4000 and it is now 7500, 3500 > 3000
    // ends the transfer as idle. A server that sends a byte every second is still stopped once now
    // exceeds StartMs + 6000.
    if (now - LastActivityMs > TimeoutMs || now - StartMs > DeadlineMs()) {
        Finish(int(CURLE_OPERATION_TIMEDOUT));
        return true;
    }
    Curl.Wait(waitMs);
    return false;
}

std::int64_t HttpTransfer::DeadlineMs() const
{
    // The product is taken in 64 bits so a large time-out cannot overflow int.
    return std::int64_t(DeadlineTimeouts) * TimeoutMs;
}

void HttpTransfer::Abort()
{
    if (Finished)
        return;
    // The same text that Finish gives for an empty body.
    Result = QStringLiteral("Couldn't reach: ") + Url;
    Finished = true;
    Release();
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    // Subtracts instead of adding, so the sum cannot overflow; Received never grows past
    // MaxBodyBytes, so the difference is never negative. TooLarge lets Finish report a size error
    // instead of the library's write error.
    if (qsizetype(bytes) > MaxBodyBytes - transfer->Received.size()) {
        transfer->TooLarge = true;
        return 0; // the library ends the transfer with a write error
    }
    transfer->Received.append(data, qsizetype(bytes));
    transfer->LastActivityMs = Clock::Current().NowMs();
    return bytes;
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    // A status line starts each response of a redirect chain.
    if (const auto reason = StatusLineReason(QByteArrayView(data, qsizetype(bytes)))) {
        transfer->Reason = *reason;
        // A new status line starts a new response in a redirect chain, so the previous response's
        // body is dropped and only the final body is kept.
        transfer->Received.clear();
    }
    // Header traffic counts as activity for Step's idle check.
    transfer->LastActivityMs = Clock::Current().NowMs();
    return bytes;
}

std::optional<QString> HttpTransfer::StatusLineReason(QByteArrayView headerLine)
{
    const QByteArrayView line = headerLine.trimmed();
    if (!line.startsWith("HTTP/"))
        return std::nullopt;
    // The reason phrase follows the code.
    const qsizetype codeAt = line.indexOf(' ');
    // Example: "HTTP/1.1 404 Not Found" has its first blank at 8 and its second at 12, which gives
    // "Not Found". "HTTP/2 200" has no second blank and gives "".
    const qsizetype reasonAt = codeAt < 0 ? -1 : line.indexOf(' ', codeAt + 1);
    return reasonAt < 0 ? QString() : QString::fromLatin1(line.sliced(reasonAt + 1)).trimmed();
}

void HttpTransfer::Finish(int curlCode)
{
    // Read before Release, while the handle still exists.
    const long status = Curl.ResponseCode();
    if (curlCode == CURLE_OK) {
        if (status < 200 || status > 299) {
            const QString reason = Reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : Reason;
            Result = QStringLiteral("ERROR opening URL %1: %2 (%3)").arg(Url).arg(status).arg(reason);
        } else if (Received.isEmpty()) {
            Result = QStringLiteral("Couldn't reach: ") + Url;
        } else {
            Result.clear();
        }
    } else if (status >= 200 && status <= 299) {
        // A 2xx answer whose body broke off. If OnBody refused a chunk, the code is
        // CURLE_FILESIZE_EXCEEDED rather than the write error the library reports.
        Result = QStringLiteral("ReadFile error: %1").arg(TooLarge ? int(CURLE_FILESIZE_EXCEEDED) : curlCode);
    } else {
        Result = QStringLiteral("ERROR opening URL %1: %2 (%3)").arg(Url).arg(curlCode).arg(CurlHandles::Message(curlCode));
    }
    // Any error drops the body, so Body() holds data only when ResultText() is "".
    if (!Result.isEmpty())
        Received.clear();
    Finished = true;
    Release();
}

void HttpTransfer::Release()
{
    Curl.Release();
}
