#pragma once
// One transfer over libcurl: its easy handle together with the multi handle that drives it without
// blocking, and the library's one-time set-up. The owner sets the easy handle's options between
// Create and Begin; Step then moves the transfer on without ever waiting, and Wait waits for the
// network where the owner may block for a moment.

#include <QString>
#include <optional>

class CurlHandles {
public:
    // The library's code for handles it could not make (CURLE_FAILED_INIT).
    static constexpr int FailedInit = 2;

    // Sets the library up once per process, before the first handle is made.
    CurlHandles();
    ~CurlHandles();
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    // Makes both handles, freeing any held before; false when the library could not make them.
    bool Create();
    // The easy handle (a CURL*) for its options and its facts; null when none is held.
    void* Easy() const { return EasyHandle; }
    bool Held() const { return EasyHandle != nullptr; }
    // Asks for a fresh copy from the server, never one from a cache on the way.
    void AskNoCache();
    // Hands the easy handle, its options set, to the multi handle; the next Step starts it.
    void Begin();
    // Does what the transfer can without waiting: the library's result code once it has ended,
    // nullopt while it runs.
    std::optional<int> Step();
    // Waits at most waitMs for the network to have something for the next Step.
    void Wait(int waitMs);
    // The last HTTP status received; 0 when none arrived.
    long ResponseCode() const;
    // Detaches and frees both handles.
    void Release();

    // The library's words for a result code.
    static QString Message(int code);

private:
    void* EasyHandle = nullptr;
    void* MultiHandle = nullptr;
};
