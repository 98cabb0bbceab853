/*
 * Makes, stores and reads Ed25519 keys through libsodium, signs cheque references and checks the
 * signatures found in printed codes. A key file passes through readKeyFile, then parseKeyLine, and
 * its id is finally compared with one computed from the key itself. Signing and checking both take
 * their message from signedText. Failures come back as a line of text in place of the result, and
 * no exceptions are thrown here for them.
 */
#include "paper/signatures.h"

#include "paper/base64url.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace paper {

namespace {

constexpr const char* kSigningKeyTag = "cheque12-signing-key";
constexpr const char* kPublicKeyTag = "cheque12-public-key";
// A key file is one short line; anything longer is no key file.
constexpr std::size_t kLongestKeyFile = 200;

// sodium_init returns 1 when the library is already running, hence >= 0. The static makes the call
// happen once, and its outcome is kept for later callers.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Expands the seed into a key pair and keeps the public half. The secret half is wiped from the
// stack before returning, as the seed is enough to make it again.
PublicKey publicKeyOf(const std::array<std::uint8_t, 32>& seed) {
    PublicKey key;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret;
    crypto_sign_seed_keypair(key.bytes.data(), secret.data(), seed.data());
    sodium_memzero(secret.data(), secret.size());
    key.keyId = keyIdOf(key.bytes);
    return key;
}

// "TAG KEYID KEY\n" -> the 32 key bytes, checking the tag; the id is checked by the caller.
std::variant<std::array<std::uint8_t, 32>, std::string> parseKeyLine(std::string_view text, const char* tag,
                                                                    std::string& keyId) {
    const std::string what = std::string("not a cheque12 ") +
                             (std::strcmp(tag, kSigningKeyTag) == 0 ? "signing key" : "public key");
    if (text.ends_with('\n')) text.remove_suffix(1);
    const std::string prefix = std::string(tag) + " ";
    if (!text.starts_with(prefix)) {
        if (text.starts_with(kPublicKeyTag)) return what + " (it is a public key)";
        if (text.starts_with(kSigningKeyTag)) return what + " (it is a signing key)";
        return what;
    }
    text.remove_prefix(prefix.size());
    std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return what + " (no key after its id)";
    // Set before the key is decoded, so the caller may rely on it only when the parse succeeds.
    keyId = text.substr(0, blank);
    auto bytes = base64urlDecode(text.substr(blank + 1));
    if (!bytes || bytes->size() != 32) return what + " (the key is not 32 bytes in base64url)";
    std::array<std::uint8_t, 32> key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

// The file's text into `text`: "" when read, else why not.
std::string readKeyFile(const std::string& path, bool secret, std::string& text) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
    if (!S_ISREG(status.st_mode)) return "not a file";
    // The mask covers the group's and others' bits: 0640 leaves 040 and is refused, while 0600 and
    // 0400 leave 0. Public key files skip this test.
    if (secret && (status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(status.st_mode & 07777));
        return std::string("its group or others may use it (mode ") + mode +
               "): a signing key must be its owner's alone (chmod 600)";
    }
    // Tested before opening, so an oversized file is turned down without reading it.
    if (status.st_size > off_t(kLongestKeyFile)) return "not a cheque12 key file (too long)";
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::strerror(errno);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return "it cannot be read";
    return "";
}

} // namespace

// Both signReference and checkSignature use these exact bytes; changing a single one would make
// signatures on cheques already printed fail.
std::string signedText(const ChequeReference& reference) { return "cheque12 " + formatChequeReference(reference); }

// Six bytes are 48 bits, which is exactly eight base64url characters, the length parsePrintedCode
// demands of a key id.
std::string keyIdOf(std::span<const std::uint8_t, 32> publicKey) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> hash;
    crypto_hash_sha256(hash.data(), publicKey.data(), publicKey.size());
    return base64urlEncode(std::span(hash).first(6));
}

std::variant<SigningKey, std::string> newSigningKey() {
    // Must come before randombytes_buf, since libsodium has to be initialised before its other
    // functions are used.
    if (!sodiumReady()) return std::string("libsodium could not start");
    SigningKey key;
    randombytes_buf(key.seed.data(), key.seed.size());
    key.publicKey = publicKeyOf(key.seed);
    return key;
}

std::vector<std::uint8_t> signReference(const SigningKey& key, const ChequeReference& reference) {
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret;
    // The secret key is rebuilt from the seed for each signature and wiped after use, so a
    // SigningKey need hold only the seed.
    crypto_sign_seed_keypair(publicKey.data(), secret.data(), key.seed.data());
    const std::string text = signedText(reference);
    std::vector<std::uint8_t> signature(crypto_sign_BYTES);
    // The length pointer may be null because a detached signature has a fixed size, which the
    // vector already has.
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secret.data());
    sodium_memzero(secret.data(), secret.size());
    return signature;
}

// The id written is the public key's, which parseSigningKey recomputes from the seed to compare.
std::string signingKeyFileText(const SigningKey& key) {
    return std::string(kSigningKeyTag) + " " + key.publicKey.keyId + " " + base64urlEncode(key.seed) + "\n";
}

std::string publicKeyFileText(const PublicKey& key) {
    return std::string(kPublicKeyTag) + " " + key.keyId + " " + base64urlEncode(key.bytes) + "\n";
}

std::variant<SigningKey, std::string> parseSigningKey(std::string_view text) {
    if (!sodiumReady()) return std::string("libsodium could not start");
    std::string keyId;
    auto seed = parseKeyLine(text, kSigningKeyTag, keyId);
    if (auto* wrong = std::get_if<std::string>(&seed)) return *wrong;
    // The public key and its id are derived from the seed, not taken from the file, so a line
    // whose id and seed do not belong together is caught below.
    SigningKey key{std::get<0>(seed), publicKeyOf(std::get<0>(seed))};
    if (key.publicKey.keyId != keyId) return std::string("not a cheque12 signing key (its id is not its key's)");
    return key;
}

std::variant<PublicKey, std::string> parsePublicKey(std::string_view text) {
    if (!sodiumReady()) return std::string("libsodium could not start");
    PublicKey key;
    auto bytes = parseKeyLine(text, kPublicKeyTag, key.keyId);
    if (auto* wrong = std::get_if<std::string>(&bytes)) return *wrong;
    key.bytes = std::get<0>(bytes);
    // The id is hashed afresh from the key bytes; a mistyped id or key shows up here instead of
    // later as an unknown signer.
    if (keyIdOf(key.bytes) != key.keyId) return std::string("not a cheque12 public key (its id is not its key's)");
    return key;
}

std::variant<SigningKey, std::string> readSigningKeyFile(const std::string& path) {
    std::string text;
    // The permission test sits in readKeyFile, so a key that others may use is refused before its
    // text is parsed.
    if (std::string wrong = readKeyFile(path, true, text); !wrong.empty()) return wrong;
    return parseSigningKey(text);
}

std::variant<PublicKey, std::string> readPublicKeyFile(const std::string& path) {
    std::string text;
    if (std::string wrong = readKeyFile(path, false, text); !wrong.empty()) return wrong;
    return parsePublicKey(text);
}

SignatureCheck checkSignature(const PrintedCode& code, std::span<const PublicKey> trusted) {
    if (code.signature.empty()) return {SignatureStatus::notSigned, ""};
    const std::string text = signedText(code.reference);
    bool keyKnown = false;
    // The search goes on after a key that fails, because an id is only 48 bits of a hash and two
    // keys could share one.
    for (const PublicKey& key : trusted) {
        if (key.keyId != code.keyId) continue;
        keyKnown = true;
        // The size must be tested first: crypto_sign_verify_detached is given no length and reads
        // crypto_sign_BYTES from the pointer.
        if (sodiumReady() && code.signature.size() == crypto_sign_BYTES &&
            crypto_sign_verify_detached(code.signature.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size(), key.bytes.data()) == 0)
            return {SignatureStatus::trusted, code.keyId};
    }
    // With no matching id the answer is keyNotTrusted. If an id matched but nothing verified, it
    // is badSignature, which is also the result when libsodium cannot start.
    return {keyKnown ? SignatureStatus::badSignature : SignatureStatus::keyNotTrusted, code.keyId};
}

std::variant<SignatureCheck, std::string> checkCodeSignature(std::string_view codeText,
                                                             std::span<const PublicKey> trusted) {
    // A malformed text returns the parser's message, which keeps it apart from a well-formed code
    // whose signature fails.
    auto code = parsePrintedCode(codeText);
    if (auto* wrong = std::get_if<std::string>(&code)) return *wrong;
    return checkSignature(std::get<PrintedCode>(code), trusted);
}

} // namespace paper
