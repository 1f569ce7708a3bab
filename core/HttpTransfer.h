#pragma once
// One HTTP(S) GET, moved forward in short steps so that no step blocks its thread for long.
// FetchURL drives it to the end on the calling thread; HttpFetch drives it from a timer on the
// UI thread. Only http and https are opened (redirects included); nothing is cached; no cookies
// are kept or sent; the proxy settings of the environment (http_proxy, https_proxy, no_proxy)
// apply.

#include "core/CurlHandles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

class HttpTransfer {
public:
    // The largest body kept; a longer one fails the transfer rather than filling memory.
    static constexpr qsizetype MaxBodyBytes = 64 * 1024 * 1024;
    // The whole transfer may take this many time-outs: one for the connection, one for the
    // answer. A server that sends a byte now and then never keeps it going longer.
    static constexpr int DeadlineTimeouts = 2;

    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sets the request up. timeoutMs bounds the connection set-up and every wait for more data
    // (the time since the last byte arrived, measured with Clock), and DeadlineTimeouts times it
    // the whole transfer (measured with Clock too). referrer, when not empty, is
    // sent as the "Referer" header; agent as the user agent. False when the transfer could not
    // start; the result text then says why.
    bool Start(const QString& url, const QString& referrer, const QString& agent, int timeoutMs);

    // Moves the transfer on, waiting at most waitMs for the network. True once it has ended.
    bool Step(int waitMs);

    bool Done() const { return Finished; }
    // "" after a transfer that delivered a body with a 2xx status; otherwise the error text:
    // "ERROR: No input URL"; "ERROR opening URL <url>: <code> (<message>)" when no answer came
    // (the code and message of the transfer library) or the answer's status is not 2xx (then the
    // status and its reason); "ReadFile error: <code>" when the body broke off; "Couldn't reach:
    // <url>" for an empty body; "<code> at: <option>" when a time-out could not be set.
    const QString& ResultText() const { return Result; }
    // The body received; meaningful when ResultText() is "".
    const QByteArray& Body() const { return Received; }

    // Ends a running transfer as failed ("Couldn't reach: <url>").
    void Abort();

    // Reads one header line as the server sent it: for a status line ("HTTP/1.1 404 Not Found")
    // its reason phrase, the text after the code without surrounding blanks ("" when there is none);
    // nullopt for any other line.
    static std::optional<QString> StatusLineReason(QByteArrayView headerLine);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void Finish(int curlCode);
    void Release();
    std::int64_t DeadlineMs() const;

    CurlHandles Curl;
    QString Url;
    QByteArray UrlBytes, RefererBytes, AgentBytes;
    QByteArray Received;
    QString Reason; // reason phrase of the last status line
    bool TooLarge = false;
    bool Finished = false;
    int TimeoutMs = 0;
    std::int64_t StartMs = 0;
    std::int64_t LastActivityMs = 0;
    QString Result;
};
