#include "update/FeedCipher.h"

#include <array>
#include <utility>

namespace FeedCipher {

namespace {
// The state holds 64 entries; the key schedule runs modulo 64, the keystream modulo 63, so entry 63
// never moves once the schedule is done but can still be picked as output.
constexpr int StateSize = 64;
constexpr int KeystreamModulus = 63;
} // namespace

QByteArray FeedKey(qsizetype payloadLength)
{
    return QByteArray(FeedKeyStem) + QByteArray::number(qint64(payloadLength) - 1);
}

void EncryptionAll(QByteArray& data, QByteArrayView key)
{
    if (key.isEmpty())
        return;
    std::array<int, StateSize> s{};
    for (int i = 0; i < StateSize; ++i)
        s[i] = i;
    int j = 0;
    for (int i = 0; i < StateSize; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) % StateSize;
        std::swap(s[i], s[j]);
    }
    int i = 0;
    j = 0;
    for (char& byte : data) {
        i = (i + 1) % KeystreamModulus;
        j = (j + s[i]) % KeystreamModulus;
        std::swap(s[i], s[j]);
        byte = char(static_cast<unsigned char>(byte) ^ s[(s[i] + s[j]) % StateSize]);
    }
}

} // namespace FeedCipher
