// Header lines come from any server a URL names. Only a line starting "HTTP/" (blanks around it
// aside) is a status line; its reason phrase is the text after the code, without blanks at either
// end, taken from the line itself. A status line composed from a version, a code and a reason gives
// that reason back, whatever line end or surrounding blanks the server sent.
//
// The first input byte chooses: even, the rest is one raw header line; odd, the rest gives the
// parts of a status line that is composed and read back.

#include "FuzzInput.h"

#include "core/HttpTransfer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void CheckRaw(const QByteArray& line)
{
    const auto reason = HttpTransfer::StatusLineReason(line);
    const QByteArray trimmed = line.trimmed();
    FuzzInput::Require(reason.has_value() == trimmed.startsWith("HTTP/"), "status lines are the lines starting HTTP/");
    if (!reason)
        return;
    if (!reason->isEmpty()) {
        FuzzInput::Require(!IsBlank(char(reason->front().unicode())) && !IsBlank(char(reason->back().unicode())),
                           "no blanks around the reason");
        FuzzInput::Require(QString::fromLatin1(trimmed).contains(*reason), "the reason is taken from the line");
        // Version and code come before it.
        FuzzInput::Require(reason->size() + qsizetype(sizeof("HTTP/ ") - 1) + 1 <= trimmed.size(),
                           "the version and the code come first");
    }
    FuzzInput::Require(reason->size() <= line.size(), "the reason is no longer than the line");
    FuzzInput::Require(HttpTransfer::StatusLineReason(line.trimmed()) == reason, "blanks around the line do not matter");
}

// "HTTP/<version> <code> <reason>" with the server's line end: the reason comes back trimmed.
void CheckComposed(FuzzedDataProvider& input)
{
    static const char* const lineEnds[] = {"\r\n", "\n", "", "  \r\n", "\t\r\n"};
    const std::string version = input.ConsumeBool() ? "1.1" : input.ConsumeBool() ? "1.0" : "2";
    const int code = input.ConsumeIntegralInRange(100, 599);
    const char* lineEnd = lineEnds[input.ConsumeIntegralInRange(0, 4)];
    const std::string reasonBytes = input.ConsumeRemainingBytesAsString();
    // A reason is one line of text.
    QByteArray reason(reasonBytes.data(), qsizetype(reasonBytes.size()));
    reason.replace('\r', ' ').replace('\n', ' ');
    const QByteArray line = "HTTP/" + QByteArray::fromStdString(version) + ' ' + QByteArray::number(code) + ' ' + reason
        + lineEnd;
    const auto read = HttpTransfer::StatusLineReason(line);
    FuzzInput::Require(read.has_value(), "a composed status line is one");
    FuzzInput::Require(*read == QString::fromLatin1(reason).trimmed(), "the composed reason comes back");
    // Without a reason there is none, whatever follows the code.
    const QByteArray bare = "HTTP/" + QByteArray::fromStdString(version) + ' ' + QByteArray::number(code) + lineEnd;
    FuzzInput::Require(HttpTransfer::StatusLineReason(bare) == QString(), "a code alone has an empty reason");
    CheckRaw(line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0) {
        CheckRaw(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
        return 0;
    }
    FuzzedDataProvider input(data + 1, size - 1);
    CheckComposed(input);
    return 0;
}
