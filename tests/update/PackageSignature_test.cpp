/*
 * Verifies signature files over a package's size and SHA-256 digest, using a test key
 * infrastructure that signs content under a default or named signer. A good file must yield
 * exactly the size and hash of the signed bytes. Each altered file, wrong key or malformed input
 * in the table must be rejected with a reason.
 */
#include "support/LoopbackUpdateServer.h"

#include "update/PackageSignature.h"

#include <gtest/gtest.h>

namespace {

TEST(PackageSignature, AcceptsOnlyTheMakersSignatureOverTheFacts)
{
    TestPki pki;
    ASSERT_TRUE(pki.Ok);
    const QByteArray content("the package's bytes");
    const QByteArray good = pki.SignatureFile(content);
    ASSERT_FALSE(good.isEmpty());

    const auto facts = PackageSignature::Verify(good, pki.PublicKey());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->Size, content.size());
    EXPECT_EQ(facts->Sha256, QCryptographicHash::hash(content, QCryptographicHash::Sha256));

    QByteArray otherSize = good;
    // "the package's bytes" is 19 bytes long, so the declared size becomes one more than the
    // content has.
    otherSize.replace("size 19", "size 20");
    QByteArray flipped = good;
    // "signature " is ten characters long. This flips the lowest bit of the third character after
    // that label and leaves the file's layout unchanged.
    flipped[flipped.indexOf("signature ") + 12] ^= 0x01;
    struct Case {
        const char* Name;
        QByteArray File;
        QByteArray Key;
    };
    // Each case changes one thing against the good file or key: the signer, the key, the size, the
    // signature bytes, the line ends, trailing content or the total length.
    const Case cases[] = {
        {"another signer", pki.SignatureFile(content, QStringLiteral("stranger")), pki.PublicKey()},
        {"the right file, another key", good, pki.PublicKey(QStringLiteral("stranger"))},
        {"a changed size", otherSize, pki.PublicKey()},
        {"a changed signature", flipped, pki.PublicKey()},
        {"a key of another kind", good, TestPki::ReadAll(pki.Certificate())},
        {"no key", good, QByteArray()},
        {"garbage for a key", good, QByteArray("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")},
        {"nothing", QByteArray(), pki.PublicKey()},
        {"no final line end", good.chopped(1), pki.PublicKey()},
        {"a line after the signature", good + "more\n", pki.PublicKey()},
        {"CR LF line ends", QByteArray(good).replace("\n", "\r\n"), pki.PublicKey()},
        {"another header", QByteArray(good).replace("signature 1", "signature 2"), pki.PublicKey()},
        {"too large", good + QByteArray(PackageSignature::MaxFileBytes, 'x'), pki.PublicKey()},
    };
    for (const Case& c : cases) {
        QString why;
        // Every rejection must also give a reason, not only an empty result.
        EXPECT_FALSE(PackageSignature::Verify(c.File, c.Key, &why)) << c.Name;
        EXPECT_FALSE(why.isEmpty()) << c.Name;
    }
    // Nothing the test signs passes under the key built into the program.
    EXPECT_FALSE(PackageSignature::Verify(good, PackageSignature::MakerPublicKeyPem));
}

} // namespace
