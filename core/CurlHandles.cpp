/*
 * Wraps one libcurl transfer: an easy handle and the multi handle that drives it. Both are stored
 * as void* so the header needs no libcurl include, and each method casts them back. Create makes
 * the pair, Begin attaches the easy handle, Step and Wait drive it, and Release detaches and frees
 * both.
 */
#include "core/CurlHandles.h"

#include <curl/curl.h>
#include <mutex>

// Fails the build if the header's constant ever differs from the library's code.
static_assert(CurlHandles::FailedInit == CURLE_FAILED_INIT);

CurlHandles::CurlHandles()
{
    static std::once_flag once;
    // call_once runs the set-up once per process, even when objects are constructed concurrently.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHandles::~CurlHandles()
{
    Release();
}

bool CurlHandles::Create()
{
    // Freeing first keeps a repeated Create from leaking the previous pair.
    Release();
    CURL* easy = curl_easy_init();
    CURLM* multi = easy ? curl_multi_init() : nullptr;
    EasyHandle = easy;
    MultiHandle = multi;
    if (easy && multi)
        return true;
    // A half-made pair is freed, so Held stays false after a failure.
    Release();
    return false;
}

void CurlHandles::AskNoCache()
{
    // The header list is built once and never freed, so it outlives every transfer that points at
    // it.
    static curl_slist* const noCache
        = curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache");
    curl_easy_setopt(static_cast<CURL*>(EasyHandle), CURLOPT_HTTPHEADER, noCache);
}

void CurlHandles::Begin()
{
    curl_multi_add_handle(static_cast<CURLM*>(MultiHandle), static_cast<CURL*>(EasyHandle));
}

std::optional<int> CurlHandles::Step()
{
    auto* multi = static_cast<CURLM*>(MultiHandle);
    if (!multi)
        return std::nullopt;
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    // Queued messages are read until one reports the transfer done.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE)
            return int(message->data.result);
    return std::nullopt;
}

void CurlHandles::Wait(int waitMs)
{
    // A wait of zero or less returns at once.
    if (MultiHandle && waitMs > 0)
        curl_multi_poll(static_cast<CURLM*>(MultiHandle), nullptr, 0, waitMs, nullptr);
}

long CurlHandles::ResponseCode() const
{
    long status = 0;
    if (EasyHandle)
        curl_easy_getinfo(static_cast<CURL*>(EasyHandle), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

void CurlHandles::Release()
{
    auto* easy = static_cast<CURL*>(EasyHandle);
    auto* multi = static_cast<CURLM*>(MultiHandle);
    // The easy handle is detached from the multi handle before either is cleaned up.
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    EasyHandle = nullptr;
    MultiHandle = nullptr;
}

QString CurlHandles::Message(int code)
{
    return QString::fromLatin1(curl_easy_strerror(CURLcode(code))).trimmed();
}
