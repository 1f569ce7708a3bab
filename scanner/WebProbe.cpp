#include "scanner/WebProbe.h"

#include "core/Clock.h"
#include "scanner/ProbeContext.h"
#include "scanner/TcpExchange.h"

#include <QStringList>

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace WebProbe {

namespace {

// A Content-Length of more digits than this is no length a device's page has.
constexpr qsizetype MaxLengthDigits = 15;

std::int64_t Now()
{
    return Clock::Current().NowMs();
}

QString AddressText(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

bool StatusHasBody(int statusCode)
{
    return statusCode >= 200 && statusCode != 204 && statusCode != 304;
}

bool IsDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The body length a well-formed head announces. nullopt when it announces none, two that differ,
// or a transfer coding (the length then says nothing of the bytes on the wire).
std::optional<qsizetype> ContentLength(QByteArrayView head)
{
    std::optional<qsizetype> length;
    qsizetype at = head.indexOf('\n') + 1; // past the status line
    while (at > 0 && at < head.size()) {
        qsizetype end = head.indexOf('\n', at);
        if (end < 0)
            end = head.size();
        const QByteArrayView line = head.sliced(at, end - at);
        at = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || line.front() == ' ' || line.front() == '\t' || colon <= 0)
            continue; // the blank line, or a folded line that continues the header before it
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return std::nullopt;
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        if (!IsDigits(value) || value.size() > MaxLengthDigits)
            return std::nullopt;
        const qsizetype announced = value.toByteArray().toLongLong();
        if (length && *length != announced)
            return std::nullopt;
        length = announced;
    }
    return length;
}

WebFacts FactsOf(QByteArrayView bytes)
{
    const HttpHead::Response response = HttpHead::ReadResponse(bytes);
    WebFacts web;
    if (response.State != ReadState::Complete)
        return web;
    web.Answered = true;
    web.StatusCode = response.StatusCode;
    web.Server = response.Server;
    web.Title = response.Title;
    web.Realm = response.Realm;
    web.Location = response.Location;
    return web;
}

WebFacts RunHttp(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context)
{
    const auto request =
        HttpHead::BuildRequest(HttpHead::Method::Get, HttpHead::Scheme::Http, AddressText(address), port);
    if (!request)
        return {};
    // What came is judged by itself, whatever ended the reading: a head followed by a body cut
    // short, overdue or too long still tells what the device is.
    return FactsOf(
        TcpExchange::Exchange(address, port, *request, AnswerState, MaxReadBytes, timeoutMs, context).Bytes);
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One GET over TLS by libcurl's multi interface. libcurl hands its sockets and its timer to us
// (CURLMOPT_SOCKETFUNCTION, CURLMOPT_TIMERFUNCTION), so every wait is the probe's own abort-aware
// one and an abort ends the transfer at once. The header and body callbacks collect the answer as
// the server sent it (head lines, then the body) for HttpHead to read, the same as over plain HTTP.
class TlsGet {
public:
    TlsGet() : Easy(curl_easy_init()), Multi(curl_multi_init()) {}
    ~TlsGet()
    {
        if (Added)
            curl_multi_remove_handle(Multi, Easy);
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
    }
    TlsGet(const TlsGet&) = delete;
    TlsGet& operator=(const TlsGet&) = delete;

    // The answer's bytes, at most MaxReadBytes; whatever came when the time ran out or the probe
    // stopped.
    QByteArray Fetch(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context)
    {
        Url = QStringLiteral("https://%1:%2/").arg(AddressText(address)).arg(port).toLatin1();
        if (!Easy || !Multi || !SetUp(timeoutMs) || curl_multi_add_handle(Multi, Easy) != CURLM_OK)
            return {};
        Added = true;
        Drive(Now() + context.Bounded(timeoutMs), context);
        return Answer;
    }

private:
    bool SetUp(int timeoutMs)
    {
        // Like BuildRequest's request: the peer keeps nothing open for us.
        static curl_slist* const closeHeader = curl_slist_append(nullptr, "Connection: close");
        bool ok = curl_easy_setopt(Easy, CURLOPT_URL, Url.constData()) == CURLE_OK
            && curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
        curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, closeHeader);
        curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Straight to the device, whatever proxy the environment names.
        curl_easy_setopt(Easy, CURLOPT_PROXY, "");
        curl_easy_setopt(Easy, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(Easy, CURLOPT_FORBID_REUSE, 1L);
        // Devices carry self-signed certificates for names nobody resolves, and old ones speak
        // only old TLS; nothing secret goes out, so anything the device offers will do.
        curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(Easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_0));
        const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
        if (version && version->ssl_version && QByteArrayView(version->ssl_version).startsWith("OpenSSL"))
            curl_easy_setopt(Easy, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
        // The probe's own clock ends the transfer; these are the library's backstop should that
        // clock stand still.
        curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &TlsGet::OnHeader);
        curl_easy_setopt(Easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &TlsGet::OnBody);
        curl_easy_setopt(Easy, CURLOPT_WRITEDATA, this);
        curl_multi_setopt(Multi, CURLMOPT_SOCKETFUNCTION, &TlsGet::OnSocket);
        curl_multi_setopt(Multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(Multi, CURLMOPT_TIMERFUNCTION, &TlsGet::OnTimer);
        curl_multi_setopt(Multi, CURLMOPT_TIMERDATA, this);
        return ok;
    }

    void Drive(std::int64_t until, const ProbeContext& context)
    {
        while (!Enough && !Finished) {
            const std::int64_t now = Now();
            if (now >= until || context.Stopped())
                return;
            if (TimerAt >= 0 && now >= TimerAt) {
                TimerAt = -1;
                Act(CURL_SOCKET_TIMEOUT, 0);
                continue;
            }
            std::vector<pollfd> fds;
            for (const auto& [fd, events] : Sockets)
                fds.push_back({fd, events, 0});
            const std::int64_t wait = (TimerAt < 0 ? until : std::min(TimerAt, until)) - now;
            const ProbeContext::WaitResult waited = context.WaitFds(fds, wait);
            if (waited == ProbeContext::WaitResult::Aborted || waited == ProbeContext::WaitResult::Failed)
                return;
            if (waited != ProbeContext::WaitResult::Ready)
                continue;
            for (const pollfd& ready : fds) {
                if (ready.revents == 0 || Enough || Finished)
                    continue;
                int mask = 0;
                if (ready.revents & POLLIN)
                    mask |= CURL_CSELECT_IN;
                if (ready.revents & POLLOUT)
                    mask |= CURL_CSELECT_OUT;
                if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
                    mask |= CURL_CSELECT_ERR;
                Act(ready.fd, mask);
            }
        }
    }

    void Act(curl_socket_t socket, int mask)
    {
        int running = 0;
        curl_multi_socket_action(Multi, socket, mask, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                Finished = true;
        }
    }

    // Keeps what came; false once the answer is read far enough or the limit is reached.
    bool Take(const char* data, qsizetype size, bool headerLine)
    {
        // Each response starts with a status line; an interim one (1xx) gives way to the next.
        if (headerLine && QByteArrayView(data, size).startsWith("HTTP/"))
            Answer.clear();
        const qsizetype kept = std::min(size, MaxReadBytes - Received);
        Answer.append(data, kept);
        Received += kept;
        Enough = Received >= MaxReadBytes || AnswerState(Answer) != ReadState::Incomplete;
        return !Enough;
    }

    // Returning less than was offered ends the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<TlsGet*>(self)->Take(data, qsizetype(size * count), true) ? size * count : 0;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<TlsGet*>(self)->Take(data, qsizetype(size * count), false) ? size * count : 0;
    }

    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        auto* get = static_cast<TlsGet*>(self);
        if (what == CURL_POLL_REMOVE) {
            get->Sockets.erase(socket);
        } else {
            short events = 0;
            if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
                events |= POLLIN;
            if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
                events |= POLLOUT;
            get->Sockets[socket] = events;
        }
        return 0;
    }

    // -1: no timer; 0: act at once; otherwise act after that many milliseconds.
    static int OnTimer(CURLM*, long timeoutMs, void* self)
    {
        auto* get = static_cast<TlsGet*>(self);
        get->TimerAt = timeoutMs < 0 ? -1 : Now() + timeoutMs;
        return 0;
    }

    CURL* Easy;
    CURLM* Multi;
    bool Added = false;
    QByteArray Url;
    QByteArray Answer;     // the last response's head lines and its body
    qsizetype Received = 0; // every byte kept, interim responses included
    bool Enough = false;
    bool Finished = false;
    std::map<curl_socket_t, short> Sockets; // what libcurl waits for on each of its sockets
    std::int64_t TimerAt = -1;              // when libcurl wants to act again, -1 for never
};

WebFacts RunHttps(std::uint32_t address, std::uint16_t port, int timeoutMs, const ProbeContext& context)
{
    if (port == 0)
        return {};
    InitCurlOnce();
    TlsGet get;
    return FactsOf(get.Fetch(address, port, timeoutMs, context));
}

} // namespace

WebFacts Run(std::uint32_t address, std::uint16_t port, HttpHead::Scheme scheme, int timeoutMs,
             const ProbeContext& context)
{
    const std::int64_t started = Now();
    const SemaphoreSlot slot(QStringLiteral("TCPSema"), context, timeoutMs);
    if (!slot.MayProceed())
        return {};
    // The wait for the slot comes out of the step's time.
    const std::int64_t left = timeoutMs - (Now() - started);
    if (left <= 0 || context.Stopped())
        return {};
    return scheme == HttpHead::Scheme::Http ? RunHttp(address, port, int(left), context)
                                            : RunHttps(address, port, int(left), context);
}

ReadState AnswerState(QByteArrayView bytes)
{
    const HttpHead::Response response = HttpHead::ReadResponse(bytes);
    if (response.State != ReadState::Complete)
        return response.State;
    if (!StatusHasBody(response.StatusCode) || !response.Title.isEmpty())
        return ReadState::Complete;
    const qsizetype body = bytes.size() - response.HeadBytes;
    if (body >= HttpHead::TitleScanBytes)
        return ReadState::Complete;
    const std::optional<qsizetype> length = ContentLength(bytes.first(response.HeadBytes));
    return length && body >= *length ? ReadState::Complete : ReadState::Incomplete;
}

QString Summary(const WebFacts& web)
{
    if (!web.Answered)
        return QString();
    QStringList fields;
    for (const QString* field : {&web.Server, &web.Title, &web.Realm}) {
        if (!field->isEmpty())
            fields << *field;
    }
    return fields.join(QStringLiteral(" - "));
}

} // namespace WebProbe
