#pragma once
// The signature that proves a downloaded package is the maker's. Beside every package the update
// service keeps a signature file (the package's address + ".sig"):
//
//     quarvelin-package-signature 1
//     size <bytes of the package>
//     sha256 <hex digest of the package>
//     signature <base64 Ed25519 signature of the lines above, their line ends included>
//
// The signature is checked against the maker's public key pinned in the program. Every failure,
// of whatever kind, counts as "not the maker's": there is no path that lets an unchecked package
// through.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace PackageSignature {

// The maker's public key, the only one the program accepts packages from.
extern const char MakerPublicKeyPem[];

// The signature file's first line.
inline constexpr char Header[] = "quarvelin-package-signature 1";
// The largest signature file read.
inline constexpr qsizetype MaxFileBytes = 4096;

// What the maker signed about a package.
struct SignedFacts {
    std::int64_t Size = 0;
    QByteArray Sha256; // 32 bytes
};

// The facts of a signature file whose signature publicKeyPem (an Ed25519 public key, PEM) accepts;
// nullopt, with the reason in why, for anything else: a malformed file, a key of another kind, a
// signature that does not match.
std::optional<SignedFacts> Verify(const QByteArray& signatureFile, const QByteArray& publicKeyPem, QString* why = nullptr);

} // namespace PackageSignature
