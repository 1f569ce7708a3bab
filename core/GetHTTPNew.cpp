/*
 * Runs an HttpTransfer to its end on the calling thread, each step waiting at most StepMs, and
 * copies the body out only on success.
 */
#include "core/GetHTTPNew.h"

#include "core/HttpTransfer.h"

namespace GetHTTPNew {

QString FetchURL(const QString& url, QByteArray& bytes, const QString& referrer, const QString& agent,
                 int timeoutMs)
{
    HttpTransfer transfer;
    if (transfer.Start(url, referrer, agent, timeoutMs)) {
        while (!transfer.Step(StepMs)) {
        }
    }
    if (transfer.ResultText().isEmpty())
        bytes = transfer.Body();
    return transfer.ResultText();
}

} // namespace GetHTTPNew
