#pragma once
// HTTP GET of one URL into a byte array, with failure reported as a text.

#include <QByteArray>
#include <QString>

namespace GetHTTPNew {

// How long one wait for the network may last inside FetchURL.
constexpr int StepMs = 50;

// Downloads url (http or https only) into bytes and returns "" on success, else an error text
// (see HttpTransfer::ResultText). On success bytes holds exactly the body; on failure it keeps
// its earlier content. referrer, when not empty, is sent as the "Referer" header; agent is the
// user agent; timeoutMs bounds the connection set-up and each wait for more data.
// Blocks the calling thread until the transfer ends: call it from a worker thread, or use
// HttpFetch, which runs the same transfer from the event loop without blocking.
QString FetchURL(const QString& url, QByteArray& bytes, const QString& referrer, const QString& agent,
                 int timeoutMs);

} // namespace GetHTTPNew
