// Response heads come from any host with an open web port, a few bytes at a time. Malformed is final: more
// bytes never make it readable. Complete and Incomplete never turn into Malformed on a shorter
// cut, and a complete head reads the same whatever follows it. Every text taken is printable and
// within its limit.
//
// An input starting with a 0 byte is instead a host and path to build a request for: a request
// built is exactly four lines, so no outside text can add a header.

#include "FuzzInput.h"

#include "scanner/HttpHead.h"

#include <QByteArray>

namespace {

bool IsPrintable(const QString& text, qsizetype maxChars)
{
    if (text.size() > maxChars)
        return false;
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return false;
    }
    return true;
}

void CheckResponse(const QByteArray& bytes)
{
    const auto response = HttpHead::ReadResponse(bytes);
    if (response.State == ReadState::Malformed) {
        FuzzInput::Require(HttpHead::ReadResponse(bytes + "\r\n\r\n").State == ReadState::Malformed,
                           "malformed is final");
        FuzzInput::Require(response.StatusCode == 0 && response.HeadBytes == 0,
                           "nothing is taken from a malformed head");
        return;
    }
    FuzzInput::Require(HttpHead::ReadResponse(bytes.left(bytes.size() / 2)).State != ReadState::Malformed,
                       "a shorter cut of a readable head is not malformed");
    if (response.State == ReadState::Incomplete) {
        FuzzInput::Require(response.StatusCode == 0 && response.HeadBytes == 0,
                           "nothing is taken before the head ends");
        return;
    }
    FuzzInput::Require(response.HeadBytes > 0 && response.HeadBytes <= bytes.size(), "the head lies in the bytes");
    FuzzInput::Require(response.StatusCode >= 100 && response.StatusCode <= 599, "status codes are 100 to 599");
    for (const QString* text : {&response.Reason, &response.Server, &response.Location, &response.Realm})
        FuzzInput::Require(IsPrintable(*text, HttpHead::MaxFieldChars), "header texts are printable and cut");
    FuzzInput::Require(IsPrintable(response.Title, HttpHead::MaxTitleChars), "the title is printable and cut");
    FuzzInput::Require(HttpHead::ReadResponse(bytes.left(response.HeadBytes - 1)).State == ReadState::Incomplete,
                       "one byte less of the head is incomplete");
    const auto headOnly = HttpHead::ReadResponse(bytes.left(response.HeadBytes));
    FuzzInput::Require(headOnly.State == ReadState::Complete && headOnly.StatusCode == response.StatusCode
                           && headOnly.Server == response.Server && headOnly.Realm == response.Realm
                           && headOnly.Location == response.Location && headOnly.HeadBytes == response.HeadBytes
                           && headOnly.Title.isEmpty(),
                       "the head reads the same without the body");
}

void CheckRequest(const QByteArray& input)
{
    // host, a 0 byte, path.
    const qsizetype split = input.indexOf('\0');
    const QString host = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QByteArray path = split < 0 ? QByteArray("/") : input.mid(split + 1);
    const auto request = HttpHead::BuildRequest(HttpHead::Method::Get, HttpHead::Scheme::Http, host, 8080, path);
    if (!request)
        return;
    FuzzInput::Require(request->count("\r\n") == 4 && request->count('\r') == 4 && request->count('\n') == 4,
                       "a request is four lines");
    FuzzInput::Require(!request->contains('\0'), "no NUL in a request");
    FuzzInput::Require(request->startsWith("GET " + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + ":8080\r\n"),
                       "the host and path are those given");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size > 0 && data[0] == 0)
        CheckRequest(bytes.mid(1));
    else
        CheckResponse(bytes);
    return 0;
}
