#pragma once
// The byte-stream cipher the update feed is stored and sent under. It is kept only so the program
// reads the feeds its update service writes: its key is built into every copy of the program and
// it checks nothing, so it protects nothing. What the program trusts comes from HTTPS and from the
// installer's signature, never from this.

#include <QByteArray>
#include <QByteArrayView>

namespace FeedCipher {

// The fixed part of the feed key; the update service builds its keys from the same stem.
inline constexpr char FeedKeyStem[] = "QrvLnFd9";

// The key a payload of payloadLength bytes is enciphered under: the stem followed by the decimal
// digits of the payload's highest byte index (payloadLength - 1).
QByteArray FeedKey(qsizetype payloadLength);

// Enciphers or deciphers data in place (the same call does both). An empty key leaves data as it is.
void EncryptionAll(QByteArray& data, QByteArrayView key);

} // namespace FeedCipher
