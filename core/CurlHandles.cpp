#include "core/CurlHandles.h"

#include <curl/curl.h>
#include <mutex>

namespace CurlHandles {

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Release(void*& easy, void*& multi)
{
    auto* e = static_cast<CURL*>(easy);
    auto* m = static_cast<CURLM*>(multi);
    if (m && e)
        curl_multi_remove_handle(m, e);
    if (e)
        curl_easy_cleanup(e);
    if (m)
        curl_multi_cleanup(m);
    easy = nullptr;
    multi = nullptr;
}

} // namespace CurlHandles
