/*
 * Builds the text of a cheque's QR code and takes it apart again. Both directions use the same
 * layout, an optional address before '#' and then one or three parts split by '~', so a change to
 * one needs the same change in the other. Parsing checks form alone; whether a signature matches
 * is not decided here.
 */
#include "paper/printed_code.h"

#include "paper/base64url.h"

#include <algorithm>

namespace {

constexpr char kSeparator = '~';

// Cuts the first part off `text`: "R~K~S" returns "R" and leaves "K~S". With no separator it
// returns everything and leaves `text` empty. Both views point into the caller's characters.
std::string_view takeUntil(std::string_view& text, char separator) {
    std::size_t at = text.find(separator);
    std::string_view part = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return part;
}

} // namespace

std::string checkLinkBase(std::string_view base) {
    if (base.empty()) return "the address is empty";
    if (base.size() > kLongestLinkBase)
        return "the address must be at most " + std::to_string(kLongestLinkBase) + " characters";
    for (char c : base) {
        // Bytes above 127 fail whether char is signed or not: they are either negative or greater
        // than '~'.
        if (c <= ' ' || c > '~') return "the address must be printable ASCII without blanks";
        if (c == '#') return "the address may not hold '#'";
    }
    return "";
}

std::string printedCodeText(const ChequeReference& reference, std::string_view linkBase,
                            std::string_view keyId, std::span<const std::uint8_t> signature) {
    std::string text;
    if (!linkBase.empty()) text.append(linkBase).push_back('#');
    text += formatChequeReference(reference);
    // Either one being present writes both separators, so a signed text has three parts.
    if (!keyId.empty() || !signature.empty()) {
        text.append(1, kSeparator).append(keyId).append(1, kSeparator);
        text += base64urlEncode(signature);
    }
    return text;
}

std::variant<PrintedCode, std::string> parsePrintedCode(std::string_view text) {
    PrintedCode code;
    if (std::size_t hash = text.rfind('#'); hash != std::string_view::npos) {
        code.linkBase = text.substr(0, hash);
        // "#REF" is refused, while a text with no '#' simply has no address.
        if (code.linkBase.empty()) return std::string("nothing before '#' in the code");
        text.remove_prefix(hash + 1);
    }
    // Counted before takeUntil starts to eat the text.
    const auto separators = std::count(text.begin(), text.end(), kSeparator);
    std::string_view referenceText = takeUntil(text, kSeparator);
    ParsedChequeReference reference = parseChequeReference(referenceText);
    if (auto* wrong = std::get_if<std::string>(&reference)) return "the code's reference: " + *wrong;
    code.reference = std::get<ChequeReference>(reference);
    if (separators == 0) return code;
    if (separators != 2) return std::string("a signed code has three parts, REF~KEYID~SIGNATURE");

    std::string_view keyId = takeUntil(text, kSeparator);
    if (keyId.size() != kKeyIdLength || !base64urlDecode(keyId))
        return "the code's key id must be " + std::to_string(kKeyIdLength) + " base64url characters";
    // Two parts have been taken, so `text` now holds just the third.
    auto signature = base64urlDecode(text);
    if (!signature || signature->size() != kSignatureBytes)
        return "the code's signature must be " + std::to_string(kSignatureBytes) + " bytes in base64url";
    code.keyId = keyId;
    code.signature = std::move(*signature);
    return code;
}
