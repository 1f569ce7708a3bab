/*
 * Parses and checks a signature file line by line, then verifies the Ed25519 signature over its
 * first three lines with OpenSSL against the given PEM key. Every failed check returns nullopt,
 * and a reason when why is given.
 */
#include "update/PackageSignature.h"

#include <QList>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace PackageSignature {

// This is the default for DownloadSettings::PublicKeyPem.
const char MakerPublicKeyPem[] = "-----BEGIN PUBLIC KEY-----\n"
                                 "MCowBQYDK2VwAyEAE0lGCJIBPCjEgMEefvLdkuEPd6Gx5jYS3EYHSdmrccY=\n"
                                 "-----END PUBLIC KEY-----\n";

namespace {

constexpr qsizetype Ed25519SignatureBytes = 64;
constexpr qsizetype Sha256Bytes = 32;
constexpr int SignedLines = 3;

// Fills why if it was given and returns nullopt, so that each check in Verify is a single return.
std::optional<SignedFacts> Refuse(QString* why, const char* reason)
{
    if (why)
        *why = QString::fromLatin1(reason);
    return std::nullopt;
}

bool SignatureMatches(const QByteArray& signedPart, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                        &BIO_free);
    if (!bio)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                                  &EVP_PKEY_free);
    // Only the kind of key the maker signs with: another kind of key is no key of the maker's.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 signs the whole message in one pass, which is why
    // EVP_DigestVerify is given all of it at once.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // 1 is a good signature; 0 a bad one and anything else an error: both refuse.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(signedPart.constData()),
                            size_t(signedPart.size()))
        == 1;
}

} // namespace

std::optional<SignedFacts> Verify(const QByteArray& signatureFile, const QByteArray& publicKeyPem, QString* why)
{
    if (signatureFile.size() > MaxFileBytes)
        return Refuse(why, "The signature file is too large.");
    // A well-formed file splits into five pieces, the last one empty because of the final "\n"; a
    // missing final line end, or anything after it, changes that count.
    const QList<QByteArray> lines = signatureFile.split('\n');
    // Three signed lines, the signature line, and nothing after its line end.
    if (lines.size() != SignedLines + 2 || !lines.last().isEmpty())
        return Refuse(why, "The signature file is malformed.");
    if (lines[0] != Header)
        return Refuse(why, "The signature file is of an unknown kind.");
    if (!lines[1].startsWith("size ") || !lines[2].startsWith("sha256 ") || !lines[3].startsWith("signature "))
        return Refuse(why, "The signature file is malformed.");

    SignedFacts facts;
    const QByteArray sizeText = lines[1].mid(5);
    // At most 18 digits keeps the value below the int64 limit, so toLongLong cannot overflow;
    // signs and blanks fail the digit loop.
    bool sizeOk = !sizeText.isEmpty() && sizeText.size() <= 18;
    for (const char c : sizeText)
        sizeOk = sizeOk && c >= '0' && c <= '9';
    facts.Size = sizeOk ? sizeText.toLongLong(&sizeOk) : 0;
    const QByteArray hashText = lines[2].mid(7);
    facts.Sha256 = QByteArray::fromHex(hashText);
    // fromHex skips characters that are not hex, so the length checks together with the round trip
    // through toHex catch them; upper-case hex is accepted through toLower.
    if (!sizeOk || hashText.size() != 2 * Sha256Bytes || facts.Sha256.size() != Sha256Bytes
        || facts.Sha256.toHex() != hashText.toLower())
        return Refuse(why, "The signature file is malformed.");

    // A base64 error aborts the decoding, and the decoded signature must be exactly 64 bytes.
    const auto signature = QByteArray::fromBase64Encoding(lines[3].mid(10), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != Ed25519SignatureBytes)
        return Refuse(why, "The signature file is malformed.");
    // The signed bytes are rebuilt from the first three lines with their "\n" ends, just as they
    // appear in the file.
    const QByteArray signedPart = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n';
    if (!SignatureMatches(signedPart, signature.decoded, publicKeyPem))
        return Refuse(why, "The signature is not the maker's.");
    return facts;
}

} // namespace PackageSignature
