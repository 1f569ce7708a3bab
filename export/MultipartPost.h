#pragma once
// One POST of a prepared body over libcurl, moved on in steps that never wait for the network, so
// the UI thread that drives it from a timer stays responsive. https is checked against the
// system's certificates (or the given file) with the host name verified; redirects are not
// followed; the reply kept is bounded.

#include "core/CurlHandles.h"

#include <QByteArray>
#include <QString>

class MultipartPost {
public:
    // No status arrived.
    static constexpr int NoStatus = -444;
    static constexpr qsizetype MaxReplyBytes = 64 * 1024;

    MultipartPost();
    ~MultipartPost();
    MultipartPost(const MultipartPost&) = delete;
    MultipartPost& operator=(const MultipartPost&) = delete;

    // Starts the request; `caFile` ("" for the system's) names the certificates to trust. False when
    // it could not start (then Done() is true and Status() NoStatus).
    bool Start(const QString& url, const QByteArray& contentType, const QByteArray& body, int timeoutMs,
               const QString& caFile);
    // Moves the transfer on without waiting. True once it has ended.
    bool Step();
    // Ends a running transfer; its status stays NoStatus.
    void Abort();

    bool Done() const { return Finished; }
    int Status() const { return StatusCode; }
    const QString& StatusText() const { return Reason; }
    const QByteArray& Reply() const { return Received; }
    // The transfer library's words when no status arrived.
    const QString& Error() const { return ErrorText; }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void Release();

    CurlHandles Curl;
    void* Headers = nullptr;
    QByteArray UrlBytes, Body, HeaderBytes, CaBytes;
    QByteArray Received;
    QString Reason;
    QString ErrorText;
    int StatusCode = NoStatus;
    bool Finished = false;
};
