#include "paper/base64url.h"
#include "paper/printed_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64url, EncodesAndDecodesTheStandardVectorsInTheAddressAlphabet) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {bytesOf(""), ""},           {bytesOf("f"), "Zg"},         {bytesOf("fo"), "Zm8"},
        {bytesOf("foo"), "Zm9v"},    {bytesOf("foob"), "Zm9vYg"},  {bytesOf("fooba"), "Zm9vYmE"},
        {bytesOf("foobar"), "Zm9vYmFy"},
        {{0xfb, 0xff}, "-_8"}, // '+' and '/' in standard base64
        {{0x00, 0x10, 0x83, 0x10, 0x51, 0x87}, "ABCDEFGH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64urlEncode(c.bytes), c.text);
        auto decoded = base64urlDecode(c.text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.bytes);
    }
}

TEST(Base64url, RefusesTextNoEncodingMakes) {
    for (const char* text : {"Zg==", "Z", "Zh", "Zm9=", "a+bc", "a/bc", "ab c", "abcde"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(base64urlDecode(text));
    }
}

TEST(PrintedCode, EachFormReadsBackAsWritten) {
    const ChequeReference reference{2026, 12, 24, 4529678, 3};
    std::vector<std::uint8_t> signature(kSignatureBytes);
    for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = std::uint8_t(i * 37 + 11);
    struct Case {
        const char* base;
        const char* keyId;
        bool isSigned;
        const char* textStart;
    };
    const Case cases[] = {
        {"", "", false, "2026-12-24T12:34:56.78/3"},
        {"https://example.org/cheque12/", "", false, "https://example.org/cheque12/#2026-12-24T12:34:56.78/3"},
        {"", "Ab-_0123", true, "2026-12-24T12:34:56.78/3~Ab-_0123~CzBV"},
        {"https://example.org/~me/", "zzzzzzzz", true, "https://example.org/~me/#2026-12-24T12:34:56.78/3~zzzzzzzz~CzBV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textStart);
        std::string text = printedCodeText(reference, c.base, c.keyId,
                                           c.isSigned ? std::span<const std::uint8_t>(signature)
                                                      : std::span<const std::uint8_t>());
        EXPECT_TRUE(text.starts_with(c.textStart)) << text;
        EXPECT_EQ(text.size(), std::string_view(c.textStart).size() + (c.isSigned ? 86 - 4 : 0));
        auto parsed = parsePrintedCode(text);
        ASSERT_TRUE(std::holds_alternative<PrintedCode>(parsed)) << std::get<std::string>(parsed);
        const PrintedCode& code = std::get<PrintedCode>(parsed);
        EXPECT_EQ(code.reference, reference);
        EXPECT_EQ(code.linkBase, c.base);
        EXPECT_EQ(code.keyId, c.keyId);
        EXPECT_EQ(code.signature, c.isSigned ? signature : std::vector<std::uint8_t>());
    }
}

TEST(PrintedCode, BadCodesSayWhatIsWrong) {
    const std::string signature(86, 'A');
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "the code's reference: a cheque's reference looks like 2026-12-24T12:34:56.78/3"},
        {"#2026-12-24T12:00:00.00/1", "nothing before '#' in the code"},
        {"https://example.org/#", "the code's reference: a cheque's reference looks like 2026-12-24T12:34:56.78/3"},
        {"2026-12-24T12:00:00.00/1001", "the code's reference: the place in the run must be 1 to 1000"},
        {"2026-12-24T12:00:00.00/1~", "a signed code has three parts, REF~KEYID~SIGNATURE"},
        {"2026-12-24T12:00:00.00/1~ABCDEFGH~" + signature + "~",
         "a signed code has three parts, REF~KEYID~SIGNATURE"},
        {"2026-12-24T12:00:00.00/1~ABCDEFG~" + signature, "the code's key id must be 8 base64url characters"},
        {"2026-12-24T12:00:00.00/1~ABCDEFG!~" + signature, "the code's key id must be 8 base64url characters"},
        {"2026-12-24T12:00:00.00/1~ABCDEFGH~" + signature.substr(1),
         "the code's signature must be 64 bytes in base64url"},
        {"2026-12-24T12:00:00.00/1~ABCDEFGH~" + signature + "AA",
         "the code's signature must be 64 bytes in base64url"},
        {"2026-12-24T12:00:00.00/1~ABCDEFGH~", "the code's signature must be 64 bytes in base64url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parsePrintedCode(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.reason);
    }
}

TEST(PrintedCode, AChangedCharacterIsRefusedOrReadsAsTheTextItIs) {
    // Whatever a smudge or a forger makes of a code, what reads back is exactly what is
    // there: no part is dropped or taken as something it does not say.
    std::vector<std::uint8_t> signature(kSignatureBytes, 0xa5);
    const std::string good =
        printedCodeText({2026, 12, 24, 4529678, 3}, "https://example.org/", "Ab-_0123", signature);
    const std::string replacements = "09Aa-_~#/.:T ";
    long readBack = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (char c : replacements) {
            std::string text = good;
            text[at] = c;
            auto parsed = parsePrintedCode(text);
            if (auto* wrong = std::get_if<std::string>(&parsed)) {
                EXPECT_FALSE(wrong->empty());
                continue;
            }
            const PrintedCode& code = std::get<PrintedCode>(parsed);
            ++readBack;
            ASSERT_EQ(printedCodeText(code.reference, code.linkBase, code.keyId, code.signature), text);
        }
    }
    EXPECT_GT(readBack, 0);
}

TEST(PrintedCode, LinkBaseMustStayOneAddressBeforeTheReference) {
    EXPECT_EQ(checkLinkBase("https://example.org/cheque12/"), "");
    EXPECT_EQ(checkLinkBase(""), "the address is empty");
    EXPECT_EQ(checkLinkBase("https://example.org/a b"), "the address must be printable ASCII without blanks");
    EXPECT_EQ(checkLinkBase("https://example.org/\xc3\xa9"), "the address must be printable ASCII without blanks");
    EXPECT_EQ(checkLinkBase("https://example.org/#x"), "the address may not hold '#'");
    EXPECT_EQ(checkLinkBase("https://example.org/" + std::string(280, 'a')), "");
    EXPECT_EQ(checkLinkBase("https://example.org/" + std::string(281, 'a')),
              "the address must be at most 300 characters");
    EXPECT_EQ(checkLinkBase("https://example.org/~me/"), ""); // the code's parts follow the last '#'
}

} // namespace
