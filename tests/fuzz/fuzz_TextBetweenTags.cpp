// Tagged sections of downloaded text: whatever the text, tag and start position, the result is a
// piece of the text; and a body wrapped in tags comes back whole, less one CR LF at each end.

#include "FuzzInput.h"

#include "core/TextHelpers.h"

namespace {

QString WithoutOuterLineBreaks(QString body)
{
    if (body.startsWith(QStringLiteral("\r\n")))
        body.remove(0, 2);
    if (body.endsWith(QStringLiteral("\r\n")))
        body.chop(2);
    return body;
}

void Check(const QString& text, std::int32_t start, qsizetype tagLength)
{
    const QString tag = text.left(tagLength);
    const QString body = text.mid(tagLength);

    const QString between = TextHelpers::TextBetweenTags(body, tag, start);
    FuzzInput::Require(between.isEmpty() || body.contains(between), "the result is a piece of the text");

    const QString closing = QStringLiteral("</init>");
    if (!body.contains(closing, Qt::CaseInsensitive)) {
        const QString wrapped = QStringLiteral("<INIT>") + body + closing;
        FuzzInput::Require(TextHelpers::TextBetweenTags(wrapped, QStringLiteral("Init"), 0)
                               == WithoutOuterLineBreaks(body),
                           "a wrapped body comes back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // First byte: the start position (negative ones included); second: the tag's length.
    const std::int32_t start = static_cast<std::int8_t>(data[0]);
    const qsizetype tagLength = data[1] % 8;
    Check(FuzzInput::AsUtf8(data + 2, size - 2), start, tagLength);
    Check(FuzzInput::AsLatin1(data + 2, size - 2), start, tagLength);
    return 0;
}
