#include "paper/base64url.h"
#include "paper/signatures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace paper;

// RFC 8032's first Ed25519 test key. The signature below was made by another
// implementation (Python's cryptography) over "cheque12 2026-12-24T12:34:56.78/3".
const char* const kSeed = "nWGxne_9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A";
const char* const kPublicKey = "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo";
const char* const kKeyId = "If4x36FU"; // base64url of the first 6 bytes of its SHA-256
const char* const kSignature =
    "a4It3rPROgKaXMHlvyouN_3SfIw6haGWLwJAAetfgMJj0FEuby4BhKTkjusaSRS-UubFZtRVBM0ZfI3lLo3SAA";
const ChequeReference kReference{2026, 12, 24, 4529678, 3};

SigningKey rfcKey() {
    auto key = parseSigningKey(std::string("cheque12-signing-key ") + kKeyId + " " + kSeed + "\n");
    EXPECT_TRUE(std::holds_alternative<SigningKey>(key)) << std::get<std::string>(key);
    return std::get<SigningKey>(key);
}

SigningKey freshKey() {
    auto key = newSigningKey();
    EXPECT_TRUE(std::holds_alternative<SigningKey>(key));
    return std::get<SigningKey>(key);
}

TEST(Signatures, AKnownKeySignsTheReferenceAsAnotherImplementationDoes) {
    const SigningKey key = rfcKey();
    EXPECT_EQ(base64urlEncode(key.publicKey.bytes), kPublicKey);
    EXPECT_EQ(key.publicKey.keyId, kKeyId);
    EXPECT_EQ(signedText(kReference), "cheque12 2026-12-24T12:34:56.78/3");
    EXPECT_EQ(base64urlEncode(signReference(key, kReference)), kSignature);
    EXPECT_EQ(publicKeyFileText(key.publicKey), std::string("cheque12-public-key ") + kKeyId + " " + kPublicKey + "\n");
}

TEST(Signatures, EachKindOfCodeGetsItsVerdict) {
    const SigningKey bank = rfcKey(), other = freshKey(), stranger = freshKey();
    const std::vector<PublicKey> trusted = {other.publicKey, bank.publicKey};
    std::vector<std::uint8_t> signature = signReference(bank, kReference);
    std::vector<std::uint8_t> flipped = signature;
    flipped[17] ^= 0x01;
    const ChequeReference nextCheque{2026, 12, 24, 4529678, 4};
    const std::string base = "https://example.org/cheque12/";
    struct Case {
        const char* what;
        std::string text;
        SignatureStatus status;
        std::string keyId;
    };
    const Case cases[] = {
        {"signed by a trusted key", printedCodeText(kReference, "", bank.publicKey.keyId, signature),
         SignatureStatus::trusted, kKeyId},
        {"the same under an address", printedCodeText(kReference, base, bank.publicKey.keyId, signature),
         SignatureStatus::trusted, kKeyId},
        {"not signed", printedCodeText(kReference, base), SignatureStatus::notSigned, ""},
        {"one bit of the signature changed", printedCodeText(kReference, "", bank.publicKey.keyId, flipped),
         SignatureStatus::badSignature, kKeyId},
        {"another cheque under the signature", printedCodeText(nextCheque, "", bank.publicKey.keyId, signature),
         SignatureStatus::badSignature, kKeyId},
        {"another trusted key's id", printedCodeText(kReference, "", other.publicKey.keyId, signature),
         SignatureStatus::badSignature, other.publicKey.keyId},
        {"signed by a key nobody trusts",
         printedCodeText(kReference, "", stranger.publicKey.keyId, signReference(stranger, kReference)),
         SignatureStatus::keyNotTrusted, stranger.publicKey.keyId},
        {"a made-up key id", printedCodeText(kReference, "", "AAAAAAAA", signature), SignatureStatus::keyNotTrusted,
         "AAAAAAAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto check = checkCodeSignature(c.text, trusted);
        ASSERT_TRUE(std::holds_alternative<SignatureCheck>(check)) << std::get<std::string>(check);
        EXPECT_EQ(std::get<SignatureCheck>(check).status, c.status);
        EXPECT_EQ(std::get<SignatureCheck>(check).keyId, c.keyId);
    }
    // Nobody trusted: even a good signature is a stranger's.
    auto alone = checkCodeSignature(printedCodeText(kReference, "", kKeyId, signature), {});
    EXPECT_EQ(std::get<SignatureCheck>(alone).status, SignatureStatus::keyNotTrusted);
    // A code that does not read says why.
    auto broken = checkCodeSignature("2026-12-24T12:34:56.78/3~AAAAAAAA~short", trusted);
    ASSERT_TRUE(std::holds_alternative<std::string>(broken));
    EXPECT_EQ(std::get<std::string>(broken), "the code's signature must be 64 bytes in base64url");
}

TEST(Signatures, NewKeysDifferAndTheirFilesReadBack) {
    const SigningKey a = freshKey(), b = freshKey();
    EXPECT_NE(a.seed, b.seed);
    EXPECT_NE(a.publicKey.keyId, b.publicKey.keyId);
    auto readBack = parseSigningKey(signingKeyFileText(a));
    ASSERT_TRUE(std::holds_alternative<SigningKey>(readBack));
    EXPECT_EQ(std::get<SigningKey>(readBack).seed, a.seed);
    auto publicBack = parsePublicKey(publicKeyFileText(a.publicKey));
    ASSERT_TRUE(std::holds_alternative<PublicKey>(publicBack));
    EXPECT_EQ(std::get<PublicKey>(publicBack).bytes, a.publicKey.bytes);
    EXPECT_EQ(std::get<PublicKey>(publicBack).keyId, a.publicKey.keyId);
}

TEST(Signatures, TextsThatAreNoKeySayWhy) {
    const std::string id = kKeyId, seed = kSeed, pub = kPublicKey;
    struct Case {
        std::string text;
        bool secret;
        const char* reason;
    };
    const Case cases[] = {
        {"", true, "not a cheque12 signing key"},
        {"-----BEGIN PRIVATE KEY-----\n", true, "not a cheque12 signing key"},
        {"cheque12-public-key " + id + " " + pub + "\n", true, "not a cheque12 signing key (it is a public key)"},
        {"cheque12-signing-key " + id + " " + seed + "\n", false, "not a cheque12 public key (it is a signing key)"},
        {"cheque12-signing-key " + id + "\n", true, "not a cheque12 signing key (no key after its id)"},
        {"cheque12-signing-key " + id + " " + seed.substr(1) + "\n", true,
         "not a cheque12 signing key (the key is not 32 bytes in base64url)"},
        {"cheque12-signing-key " + id + " " + seed + " \n", true,
         "not a cheque12 signing key (the key is not 32 bytes in base64url)"},
        {"cheque12-signing-key AAAAAAAA " + seed + "\n", true, "not a cheque12 signing key (its id is not its key's)"},
        {"cheque12-public-key AAAAAAAA " + pub + "\n", false, "not a cheque12 public key (its id is not its key's)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string reason = c.secret ? std::get<std::string>(parseSigningKey(c.text))
                                      : std::get<std::string>(parsePublicKey(c.text));
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(Signatures, ASigningKeyFileOthersMayReadIsRefused) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("cheque12-keys-" +
                                         std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bank.key").string();
    std::ofstream(path) << signingKeyFileText(rfcKey());
    struct Case {
        mode_t mode;
        const char* reason; // "" when read
    };
    const Case cases[] = {
        {0600, ""},
        {0400, ""},
        {0640, "its group or others may use it (mode 0640): a signing key must be its owner's alone (chmod 600)"},
        {0604, "its group or others may use it (mode 0604): a signing key must be its owner's alone (chmod 600)"},
        {0620, "its group or others may use it (mode 0620): a signing key must be its owner's alone (chmod 600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        auto key = readSigningKeyFile(path);
        if (*c.reason) {
            ASSERT_TRUE(std::holds_alternative<std::string>(key));
            EXPECT_EQ(std::get<std::string>(key), c.reason);
        } else {
            ASSERT_TRUE(std::holds_alternative<SigningKey>(key));
            EXPECT_EQ(std::get<SigningKey>(key).publicKey.keyId, kKeyId);
        }
    }
    // The public key's file is anyone's to read.
    const std::string publicPath = (folder / "bank.key.pub").string();
    std::ofstream(publicPath) << publicKeyFileText(rfcKey().publicKey);
    chmod(publicPath.c_str(), 0644);
    auto publicKey = readPublicKeyFile(publicPath);
    ASSERT_TRUE(std::holds_alternative<PublicKey>(publicKey));
    EXPECT_EQ(std::get<PublicKey>(publicKey).keyId, kKeyId);
    std::filesystem::remove_all(folder);
}

} // namespace
