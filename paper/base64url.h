#pragma once
// base64url without padding (RFC 4648, section 5): bytes as text that an address's
// fragment carries as it is.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string base64urlEncode(std::span<const std::uint8_t> bytes);
// nullopt if the text holds any other character, padding, or a length no encoding has,
// or if its last character carries bits that are not zero (so each bytes have one spelling).
std::optional<std::vector<std::uint8_t>> base64urlDecode(std::string_view text);
