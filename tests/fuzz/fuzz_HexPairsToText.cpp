// Hex-coded text from files and peers: any text decodes without harm, and the hex form of any
// bytes decodes back to those bytes as characters U+0000..U+00FF.

#include "FuzzInput.h"

#include "core/TextHelpers.h"

#include <QByteArray>

namespace {

void Check(const QString& text)
{
    const QString decoded = TextHelpers::HexPairsToText(text);
    if (text.size() > 32767) {
        FuzzInput::Require(decoded.isEmpty(), "long texts give the empty text");
        return;
    }
    const qsizetype pairs = text.size() / 2;
    FuzzInput::Require(decoded.size() >= pairs && decoded.size() <= 4 * pairs,
                       "each pair gives one character or \"&H\" and the pair");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check(FuzzInput::AsUtf8(data, size));
    Check(FuzzInput::AsLatin1(data, size));

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString original = FuzzInput::AsLatin1(data, size);
    for (const QByteArray& hex : {bytes.toHex(), bytes.toHex().toUpper()}) {
        if (hex.size() > 32767)
            continue;
        FuzzInput::Require(TextHelpers::HexPairsToText(QString::fromLatin1(hex)) == original,
                           "hex of bytes decodes to those bytes");
    }
    return 0;
}
