#pragma once
// One HTTPS GET of the update subsystem, moved on from a timer so the window never waits for the
// network. Certificates and host names are always checked; the connection may be pinned to one
// address while the host name stays in the URL for the certificate check; plain http is opened
// only for a loopback test host; no cache, no cookies; redirects only to https. Received bytes go
// to a sink as they arrive, so a large download never sits in memory.

#include "core/CurlHandles.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

struct TransferRequest {
    QUrl Url;
    // An IPv4 address to connect to instead of looking the host up; "" looks it up.
    QString PinnedAddress;
    QString Agent;
    QString Referrer;
    int ConnectTimeoutMs = 5000;
    // A transfer that receives nothing for this long ends as failed.
    int IdleTimeoutMs = 5000;
    // The whole transfer, from its start to its last byte, ends as failed once it has run this
    // long: a server that sends a byte now and then never keeps it going past this.
    int DeadlineMs = 10000;
    // A file of certificate authorities to trust instead of the system's; "" for the system's.
    QString CertificateAuthorityFile;
    bool PlainHttpOnLoopback = false;
    // More bytes than this end the transfer as failed (TooLarge).
    std::int64_t MaxBytes = 0;
};

struct TransferResult {
    bool Answered = false;  // an answer, of whatever status, received whole
    bool Ok = false;        // Answered with a 2xx status
    QString ErrorText;      // why not, when not Ok
    long HttpStatus = 0;
    std::optional<std::int64_t> AnnouncedBytes; // the answer's Content-Length, when it had one
    std::int64_t ReceivedBytes = 0;
    bool TooLarge = false;  // the body passed MaxBytes or MaxCodedBodyBytes, or the sink refused it
    // The answer came in a transfer coding other than chunked, which the request never offers.
    bool Coded = false;
};

class UpdateTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int StepIntervalMs = 5;
    // The most of the body one step takes (at least one piece as the library hands it over, which
    // is smaller). A fast link fills the socket faster than a step empties it, and a step that
    // drained it all held the window for tens of milliseconds; at this share a step stays far
    // inside a frame, and a step that stopped at its share comes back at once, so a download
    // loses no speed.
    static constexpr std::int64_t MaxBytesPerStep = 64 * 1024;
    // The most of a body in a transfer coding (gzip, deflate) that is taken. The library decodes
    // such a body although the request never offers one, and a paused transfer goes on decoding
    // the rest of what it read into memory of its own (a megabyte of gzip may hold a gigabyte),
    // so a coded body is never paused: it is taken as it comes, counted as decoded, and ends the
    // transfer once past this. Well inside a frame to decode and store, and above a feed's cap,
    // so a coded feed reply ends at its cap like a plain one.
    static constexpr std::int64_t MaxCodedBodyBytes = 512 * 1024;

    explicit UpdateTransfer(QObject* parent = nullptr);
    ~UpdateTransfer() override;

    // Takes each piece of the body as it arrives; returning false ends the transfer as failed.
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    // Starts the transfer; Finished follows once, from the event loop, also when it cannot start
    // (a URL the rules refuse included). A running transfer is abandoned without a Finished.
    void Start(const TransferRequest& request, Sink sink);
    void Abort(); // ends a running transfer without a Finished
    bool IsRunning() const;

    // The size the answer announced, once its headers are in.
    std::optional<std::int64_t> AnnouncedBytes() const;

signals:
    void Finished(const TransferResult& result);
    // The headers of an answer are in: its status and announced size can be read.
    void HeadersArrived(long httpStatus);
    // Some bytes arrived (received so far, announced size when known).
    void Progress(std::int64_t receivedBytes);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void OnStep();
    void Finish(int curlCode);
    void FinishLater(const QString& error);
    void Release();

    CurlHandles Curl;
    void* ResolveList = nullptr;
    QTimer StepTimer;
    Sink BodySink;
    TransferRequest Request;
    QByteArray UrlBytes, AgentBytes, RefererBytes, CaBytes, ProtocolBytes;
    std::int64_t Received = 0;
    // Taken in the running step; at its share the library holds the rest until the next step.
    std::int64_t StepBytes = 0;
    bool Paused = false;
    bool TooLarge = false;
    bool SinkRefused = false;
    // The answer whose headers are arriving names a transfer coding other than chunked.
    bool Coded = false;
    // Set by the header callback at the blank line that ends an answer's headers; reported
    // after the library's step, never from inside it.
    bool HeadersEnded = false;
    // Counts starts and aborts, so a failure reported later belongs to the transfer that had it.
    quint64 Generation = 0;
};
