#pragma once
// Signed references: a bank's Ed25519 key signs each cheque it prints, and whoever holds
// the bank's public key can tell that the cheque was issued by it.
//
// What is signed: the bytes "cheque12 " followed by the reference in its one spelling,
// e.g. "cheque12 2026-12-24T12:34:56.78/3" (signedText). The link's address is not signed,
// so one signed code serves under any address; the prefix keeps the signature from
// vouching for anything but a cheque12 reference.
//
// The key id: the first six bytes of the public key's SHA-256, in base64url (8 characters).
//
// Key files, one line of text each:
//   KEYFILE      "cheque12-signing-key KEYID SEED"   the 32-byte Ed25519 seed, base64url; mode 0600
//   KEYFILE.pub  "cheque12-public-key KEYID KEY"     the 32-byte public key, base64url
#include "app/cheque_reference.h"
#include "paper/printed_code.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace paper {

struct PublicKey {
    std::array<std::uint8_t, 32> bytes{};
    std::string keyId;
};
struct SigningKey {
    std::array<std::uint8_t, 32> seed{};
    PublicKey publicKey;
};

std::string signedText(const ChequeReference& reference);
std::string keyIdOf(std::span<const std::uint8_t, 32> publicKey);

// A new key from the system's random numbers, or why there is none.
std::variant<SigningKey, std::string> newSigningKey();
// The 64-byte signature of signedText(reference).
std::vector<std::uint8_t> signReference(const SigningKey& key, const ChequeReference& reference);

// The files' text, each one line with its newline.
std::string signingKeyFileText(const SigningKey& key);
std::string publicKeyFileText(const PublicKey& key);
// The key, or one line saying why not. The signing key is refused if its file lets its
// group or others in (anything but its owner's permissions set).
std::variant<SigningKey, std::string> readSigningKeyFile(const std::string& path);
std::variant<PublicKey, std::string> readPublicKeyFile(const std::string& path);
// The same from a file's text, for files read elsewhere (a page's keys.txt, a test).
std::variant<SigningKey, std::string> parseSigningKey(std::string_view text);
std::variant<PublicKey, std::string> parsePublicKey(std::string_view text);

enum class SignatureStatus {
    notSigned,      // the code holds the reference alone
    trusted,        // signed by a trusted key, and the signature matches the reference
    badSignature,   // the key id names a trusted key, but the signature does not match
    keyNotTrusted,  // signed by a key that none of the trusted keys is
};
struct SignatureCheck {
    SignatureStatus status;
    std::string keyId; // the code's key id, empty when not signed
};

SignatureCheck checkSignature(const PrintedCode& code, std::span<const PublicKey> trusted);
// From the code's text: the check, or what is wrong with the text (see parsePrintedCode).
std::variant<SignatureCheck, std::string> checkCodeSignature(std::string_view codeText,
                                                             std::span<const PublicKey> trusted);

} // namespace paper
