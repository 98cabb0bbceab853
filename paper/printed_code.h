#pragma once
// The text in a printed cheque's QR code. Unsigned: the reference, `REF`, or with a link
// `BASE#REF`, an address a phone's camera opens at that cheque. Signed: `REF~KEYID~SIG`
// (or `BASE#REF~KEYID~SIG`), KEYID the signing key's short id (kKeyIdLength base64url
// characters) and SIG the 64-byte Ed25519 signature in base64url without padding; '~' is
// allowed as it is in an address, and a reference never holds one.
#include "app/cheque_reference.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

inline constexpr std::size_t kKeyIdLength = 8;
inline constexpr std::size_t kSignatureBytes = 64;

struct PrintedCode {
    ChequeReference reference;
    std::string keyId;                   // empty when unsigned
    std::vector<std::uint8_t> signature; // empty when unsigned
    std::string linkBase;                // the address before '#', empty when none
};

// `keyId` and `signature` both empty for an unsigned code.
std::string printedCodeText(const ChequeReference& reference, std::string_view linkBase,
                            std::string_view keyId = {}, std::span<const std::uint8_t> signature = {});

// Either the code, or one line saying what is wrong with the text.
std::variant<PrintedCode, std::string> parsePrintedCode(std::string_view text);

// Whether `base` can go before '#' in the code: printable ASCII without blanks or '#', at
// most kLongestLinkBase characters (the code grows with it). "" when it can, else what is wrong.
inline constexpr std::size_t kLongestLinkBase = 300;
std::string checkLinkBase(std::string_view base);
