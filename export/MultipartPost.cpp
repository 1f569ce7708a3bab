/*
 * Drives one libcurl POST from Start through repeated Step calls until it ends or Abort cuts it
 * short. Start copies the URL, body, header and certificate texts into members, and the easy
 * handle points at those bytes for the whole transfer. The two static callbacks get `this` as
 * their data and fill Reason and Received. Release frees the handles and the header list; it runs
 * when the transfer ends, on Abort and in the destructor.
 */
#include "export/MultipartPost.h"

#include "core/HttpTransfer.h"

#include <curl/curl.h>

MultipartPost::MultipartPost() = default;

MultipartPost::~MultipartPost()
{
    Release();
}

bool MultipartPost::Start(const QString& url, const QByteArray& contentType, const QByteArray& body, int timeoutMs,
                          const QString& caFile)
{
    UrlBytes = url.toUtf8();
    Body = body;
    HeaderBytes = QByteArray("Content-Type: ") + contentType;
    CaBytes = caFile.toUtf8();
    // If the handles cannot be created, Finished is set, so Step returns true at once and Status
    // stays NoStatus.
    if (!Curl.Create()) {
        ErrorText = CurlHandles::Message(CurlHandles::FailedInit);
        Finished = true;
        return false;
    }
    CURL* easy = static_cast<CURL*>(Curl.Easy());
    // "Expect: 100-continue" would hold a large body back for a second on servers that ignore it.
    auto* headers = curl_slist_append(nullptr, HeaderBytes.constData());
    headers = curl_slist_append(headers, "Expect:");
    Headers = headers;

    curl_easy_setopt(easy, CURLOPT_URL, UrlBytes.constData());
    // Only http and https are allowed, and no redirect is followed, so the reply always comes from
    // the given URL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, CaBytes.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // One limit covers both connecting and the whole transfer: with 30000 ms, a slow upload also
    // ends after 30 s.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, Body.constData());
    // The size is set explicitly, so the body is sent by byte count and not cut at a first zero
    // byte.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &MultipartPost::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &MultipartPost::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    Curl.Begin();
    return true;
}

bool MultipartPost::Step()
{
    if (Finished)
        return true;
    const std::optional<int> code = Curl.Step();
    // No result yet means the transfer is still running; the caller steps again on its next tick.
    if (!code)
        return false;
    if (*code == CURLE_OK) {
        const long status = Curl.ResponseCode();
        // A zero or negative code from the library is stored as NoStatus.
        StatusCode = status > 0 ? int(status) : NoStatus;
    } else {
        ErrorText = CurlHandles::Message(*code);
    }
    Finished = true;
    Release();
    return true;
}

void MultipartPost::Abort()
{
    if (Finished)
        return;
    StatusCode = NoStatus;
    Finished = true;
    Release();
}

size_t MultipartPost::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* post = static_cast<MultipartPost*>(self);
    const size_t bytes = size * count;
    // The rest of a long reply is not needed: the marker, or the start of an error, is at its head.
    const qsizetype room = MaxReplyBytes - post->Received.size();
    post->Received.append(data, qMin(room, qsizetype(bytes)));
    return bytes;
}

size_t MultipartPost::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* post = static_cast<MultipartPost*>(self);
    const size_t bytes = size * count;
    if (const auto reason = HttpTransfer::StatusLineReason(QByteArrayView(data, qsizetype(bytes)))) {
        post->Reason = *reason;
        // Each header line that parses as a status line starts a fresh reply, so only the body
        // after the last status line is kept.
        post->Received.clear();
    }
    return bytes;
}

void MultipartPost::Release()
{
    Curl.Release();
    // The header list is freed only after the handles are released, because the easy handle refers
    // to it.
    curl_slist_free_all(static_cast<curl_slist*>(Headers));
    Headers = nullptr;
}
