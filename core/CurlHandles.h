#pragma once
// What every transfer over libcurl shares: the library's one-time set-up, and the release of a
// transfer's easy handle together with the multi handle that drives it without blocking.

namespace CurlHandles {

// Sets the library up once per process, before the first handle is made.
void InitOnce();

// Detaches and frees both handles (either may be null) and nulls them.
void Release(void*& easy, void*& multi);

} // namespace CurlHandles
