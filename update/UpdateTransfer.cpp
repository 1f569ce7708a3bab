#include "update/UpdateTransfer.h"

#include "core/IP_Addresses.h"
#include "update/UpdateEndpoints.h"

#include <QFile>
#include <curl/curl.h>

#include <algorithm>
#include <utility>

namespace {

constexpr long MaxRedirects = 5;

// Whether a header line is a Transfer-Encoding that names a coding other than chunked.
bool NamesATransferCoding(QByteArrayView line)
{
    const QByteArray text = line.toByteArray().trimmed().toLower();
    constexpr QByteArrayView name("transfer-encoding:");
    if (!text.startsWith(name))
        return false;
    for (const QByteArray& coding : text.mid(name.size()).split(','))
        if (!coding.trimmed().isEmpty() && coding.trimmed() != "chunked")
            return true;
    return false;
}

} // namespace

UpdateTransfer::UpdateTransfer(QObject* parent) : QObject(parent)
{
    StepTimer.setInterval(StepIntervalMs);
    connect(&StepTimer, &QTimer::timeout, this, &UpdateTransfer::OnStep);
}

UpdateTransfer::~UpdateTransfer()
{
    Release();
}

bool UpdateTransfer::IsRunning() const
{
    return Curl.Held();
}

void UpdateTransfer::Abort()
{
    ++Generation;
    Release();
}

void UpdateTransfer::FinishLater(const QString& error)
{
    TransferResult result;
    result.ErrorText = error;
    QTimer::singleShot(0, this, [this, result, generation = Generation] {
        if (generation == Generation)
            emit Finished(result);
    });
}

void UpdateTransfer::Start(const TransferRequest& request, Sink sink)
{
    ++Generation;
    Release();
    Request = request;
    BodySink = std::move(sink);
    Received = 0;
    StepBytes = 0;
    Paused = false;
    TooLarge = false;
    SinkRefused = false;
    Coded = false;
    HeadersEnded = false;
    if (!UpdateUrls::IsAcceptedUrl(request.Url, request.PlainHttpOnLoopback)) {
        FinishLater(QStringLiteral("Refused address: %1").arg(request.Url.toDisplayString()));
        return;
    }
    if (!request.PinnedAddress.isEmpty() && !IP_Addresses::ParseDottedQuad(request.PinnedAddress)) {
        FinishLater(QStringLiteral("Refused address: %1").arg(request.PinnedAddress));
        return;
    }
    if (!Curl.Create()) {
        Release();
        FinishLater(CurlHandles::Message(CurlHandles::FailedInit));
        return;
    }
    CURL* easy = static_cast<CURL*>(Curl.Easy());
    UrlBytes = request.Url.toEncoded();
    AgentBytes = request.Agent.toUtf8();
    RefererBytes = request.Referrer.toUtf8();
    CaBytes = QFile::encodeName(request.CertificateAuthorityFile);
    const bool plain = request.Url.scheme() == u"http";
    ProtocolBytes = plain ? QByteArray("http") : QByteArray("https");

    curl_easy_setopt(easy, CURLOPT_URL, UrlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, ProtocolBytes.constData());
    // A redirect may not leave https, whatever the first address was.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, plain ? "http" : "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, plain ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, CaBytes.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.ConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, request.IdleTimeoutMs / 1000)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::max(1, request.DeadlineMs)));
    if (request.MaxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBytes));
    if (!AgentBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, AgentBytes.constData());
    if (!RefererBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_REFERER, RefererBytes.constData());
    Curl.AskNoCache();
    // No coding is offered: without an Accept-Encoding the library hands a content-coded body
    // over as it came, and without a TE header no transfer coding but chunked is asked for. A
    // server may still send one; OnBody takes such a body with care.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, static_cast<const char*>(nullptr));
    curl_easy_setopt(easy, CURLOPT_TRANSFER_ENCODING, 0L);
    if (!request.PinnedAddress.isEmpty()) {
        // The connection goes to the pinned address; the URL keeps the host name, so the server's
        // certificate is still checked against it. No proxy may take the connection elsewhere.
        const int port = request.Url.port(plain ? 80 : 443);
        const QByteArray entry = QStringLiteral("%1:%2:%3").arg(request.Url.host()).arg(port).arg(request.PinnedAddress).toLatin1();
        ResolveList = curl_slist_append(nullptr, entry.constData());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, static_cast<curl_slist*>(ResolveList));
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UpdateTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UpdateTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    Curl.Begin();
    StepTimer.start(StepIntervalMs);
}

std::optional<std::int64_t> UpdateTransfer::AnnouncedBytes() const
{
    if (!Curl.Held())
        return std::nullopt;
    curl_off_t length = -1;
    curl_easy_getinfo(static_cast<CURL*>(Curl.Easy()), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0)
        return std::nullopt;
    return std::int64_t(length);
}

size_t UpdateTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<UpdateTransfer*>(self);
    const size_t bytes = size * count;
    if (transfer->TooLarge || transfer->SinkRefused)
        return 0;
    std::int64_t limit = transfer->Request.MaxBytes;
    if (transfer->Coded && (limit <= 0 || limit > MaxCodedBodyBytes))
        limit = MaxCodedBodyBytes;
    if (limit > 0 && std::int64_t(bytes) > limit - transfer->Received) {
        transfer->TooLarge = true;
        return 0; // the library ends the transfer with a write error, and its decoder with it
    }
    // The first piece of a step is always taken, so a step moves on whatever the library's pieces.
    // A coded body is never paused: its decoder would not pause with it.
    if (!transfer->Coded && transfer->StepBytes > 0 && std::int64_t(bytes) > MaxBytesPerStep - transfer->StepBytes) {
        transfer->Paused = true;
        return CURL_WRITEFUNC_PAUSE; // the library keeps the piece and hands it over again on resuming
    }
    if (transfer->BodySink && !transfer->BodySink(data, qsizetype(bytes))) {
        transfer->SinkRefused = true;
        return 0;
    }
    transfer->Received += std::int64_t(bytes);
    transfer->StepBytes += std::int64_t(bytes);
    return bytes;
}

size_t UpdateTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<UpdateTransfer*>(self);
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    // A redirect's or an interim answer's headers come first; each answer starts with its status.
    if (line.startsWith("HTTP/"))
        transfer->Coded = false;
    else if (NamesATransferCoding(line))
        transfer->Coded = true;
    // The blank line after the headers.
    if (line.trimmed().isEmpty())
        transfer->HeadersEnded = true;
    return bytes;
}

void UpdateTransfer::OnStep()
{
    if (!Curl.Held())
        return;
    const std::int64_t before = Received;
    const quint64 generation = Generation;
    StepBytes = 0;
    std::optional<int> code;
    // Resuming hands the held bytes over at once, within this step's share.
    if (std::exchange(Paused, false)) {
        const CURLcode resumed = curl_easy_pause(static_cast<CURL*>(Curl.Easy()), CURLPAUSE_CONT);
        if (resumed != CURLE_OK)
            code = int(resumed);
    }
    if (!code)
        code = Curl.Step();
    if (std::exchange(HeadersEnded, false)) {
        emit HeadersArrived(Curl.ResponseCode());
        if (generation != Generation)
            return;
    }
    if (Received != before)
        emit Progress(Received);
    // A receiver of the progress may have ended this transfer, or started another one.
    if (generation != Generation)
        return;
    if (code) {
        Finish(*code);
        return;
    }
    const int interval = Paused ? 0 : StepIntervalMs;
    if (StepTimer.interval() != interval)
        StepTimer.start(interval);
}

void UpdateTransfer::Finish(int curlCode)
{
    TransferResult result;
    result.ReceivedBytes = Received;
    result.AnnouncedBytes = AnnouncedBytes();
    result.HttpStatus = Curl.ResponseCode();
    result.TooLarge = TooLarge || curlCode == CURLE_FILESIZE_EXCEEDED;
    result.Coded = Coded;
    if (SinkRefused)
        result.ErrorText = QStringLiteral("The received data could not be stored.");
    else if (result.TooLarge && Coded)
        result.ErrorText = QStringLiteral("The answer came in a transfer coding that was not asked for.");
    else if (result.TooLarge)
        result.ErrorText = QStringLiteral("More data arrived than expected.");
    else if (curlCode != CURLE_OK)
        result.ErrorText = QStringLiteral("%1 (%2)").arg(curlCode).arg(CurlHandles::Message(curlCode));
    result.Answered = result.ErrorText.isEmpty() && result.HttpStatus != 0;
    if (result.Answered && (result.HttpStatus < 200 || result.HttpStatus > 299))
        result.ErrorText = QStringLiteral("HTTP status %1").arg(result.HttpStatus);
    result.Ok = result.Answered && result.ErrorText.isEmpty();
    Release();
    emit Finished(result);
}

void UpdateTransfer::Release()
{
    StepTimer.stop();
    Curl.Release();
    curl_slist_free_all(static_cast<curl_slist*>(ResolveList));
    ResolveList = nullptr;
}
