#include "export/MultipartPost.h"

#include "core/CurlHandles.h"
#include "core/HttpTransfer.h"

#include <curl/curl.h>

MultipartPost::MultipartPost()
{
    CurlHandles::InitOnce();
}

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
    CURL* easy = curl_easy_init();
    CURLM* multi = easy ? curl_multi_init() : nullptr;
    Easy = easy;
    Multi = multi;
    if (!easy || !multi) {
        ErrorText = QString::fromLatin1(curl_easy_strerror(CURLE_FAILED_INIT));
        Finished = true;
        return false;
    }
    // "Expect: 100-continue" would hold a large body back for a second on servers that ignore it.
    auto* headers = curl_slist_append(nullptr, HeaderBytes.constData());
    headers = curl_slist_append(headers, "Expect:");
    Headers = headers;

    curl_easy_setopt(easy, CURLOPT_URL, UrlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaBytes.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, CaBytes.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, Body.constData());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &MultipartPost::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &MultipartPost::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(multi, easy);
    return true;
}

bool MultipartPost::Step()
{
    if (Finished)
        return true;
    auto* multi = static_cast<CURLM*>(Multi);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(static_cast<CURL*>(Easy), CURLINFO_RESPONSE_CODE, &status);
            StatusCode = status > 0 ? int(status) : NoStatus;
        } else {
            ErrorText = QString::fromLatin1(curl_easy_strerror(code));
        }
        Finished = true;
        Release();
        return true;
    }
    return false;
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
        post->Received.clear();
    }
    return bytes;
}

void MultipartPost::Release()
{
    CurlHandles::Release(Easy, Multi);
    curl_slist_free_all(static_cast<curl_slist*>(Headers));
    Headers = nullptr;
}
