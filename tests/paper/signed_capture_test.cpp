// Signed cheques on paper: printed with a signature in the code, scanned through the
// simulated channel, then checked with and without trusted keys, through the library and
// through the command line. The signature decides before the face does: a signature that
// fails, or none where one is needed, is the verdict whatever the face shows; a good one
// leaves the face to be judged.
#include "paper/image_reading.h"
#include "tests/paper/printed_captures.h"
#include "tools/cheque_check.h"
#include "tools/signed_check.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace channel {
namespace {

const ChequeReference kCheque{2026, 12, 24, 4529678, 3}; // 2026-12-24T12:34:56.78/3

// The prints: what is on the paper, and how its code is signed.
enum class Print {
    unsignedCheque,
    signedByBank,
    signedByOther,  // a key the bank does not trust
    tampered,       // the bank's signature with one byte changed
    bankButAltered, // the bank's signature over another cheque's pattern
    torn,           // the bank's signed print, the top of its code torn off
};

struct Keys {
    paper::SigningKey bank, other;
};
const Keys& keys() {
    static const Keys made = [] {
        auto bank = paper::newSigningKey(), other = paper::newSigningKey();
        if (!std::holds_alternative<paper::SigningKey>(bank) || !std::holds_alternative<paper::SigningKey>(other))
            throw std::runtime_error("no keys: libsodium did not start");
        return Keys{std::get<paper::SigningKey>(bank), std::get<paper::SigningKey>(other)};
    }();
    return made;
}
const std::string& bankId() { return keys().bank.publicKey.keyId; }
const std::string& otherId() { return keys().other.publicKey.keyId; }
std::vector<std::uint8_t> bankSignature() { return paper::signReference(keys().bank, kCheque); }

std::filesystem::path scratch() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("cheque12-signed-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}
struct RemoveScratch : testing::Environment {
    void TearDown() override { std::filesystem::remove_all(scratch()); }
};
const testing::Environment* const kRemoveScratch = testing::AddGlobalTestEnvironment(new RemoveScratch);

void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Each print scanned once, as a file, for all the cases that take it.
const std::string& captureOf(Print print) {
    static std::map<Print, std::string> files;
    if (auto known = files.find(print); known != files.end()) return known->second;
    ChequeScreen screen = drawCheque(kCheque);
    if (print == Print::bankButAltered)
        screen.pixels =
            alter(screen.pixels, AlterationKind::otherPattern, 0, drawCheque(otherChequeOf(kCheque)).pixels).picture;
    std::vector<std::uint8_t> signature = bankSignature();
    std::string keyId = bankId();
    if (print == Print::signedByOther) keyId = otherId(), signature = paper::signReference(keys().other, kCheque);
    if (print == Print::tampered) signature[10] ^= 1;
    if (print == Print::unsignedCheque) keyId.clear(), signature.clear();
    paper::PrintedPage page = printPage(screen.pixels, screen.palette, kCheque, keyId, signature);
    if (print == Print::torn) {
        const double codeTop = paper::kQrTopMm + 4 * paper::kQrModuleMm, torn = 12 * paper::kQrModuleMm;
        std::erase_if(page.rectangles, [&](const paper::PrintedRectangle& r) {
            return r.part == paper::PrintedPart::code && r.top < codeTop + torn;
        });
    }
    ChannelSettings settings = drawSettings(4, CaptureKind::scan);
    settings.capture.scanDotsPerInch = 300;
    const SimulatedCapture capture = printAndCapture(page, 300, settings);
    const std::string path = (scratch() / ("print" + std::to_string(int(print)) + capture.extension)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.file.data()), std::streamsize(capture.file.size()));
    return files[print] = path;
}

// What the case trusts and what it gives with --ref.
enum class Trust { none, bank, otherThenBank, other };
enum class Given { nothing, reference, bankSigned, otherSigned };

struct SignedCase {
    const char* name;
    Print print;
    Trust trust;
    Given given;
    int status;
    std::string (*line)(); // the line expected, where is shown as (…)
};
void PrintTo(const SignedCase& c, std::ostream* out) { *out << c.name; }

// The line with the figures that depend on the capture shown as (…): the scale, and where
// a region differs.
std::string withoutFigures(const std::string& line) {
    std::string shown;
    for (std::size_t i = 0; i < line.size();) {
        const std::string_view rest = std::string_view(line).substr(i);
        std::size_t end = std::string_view::npos; // the figures' closing parenthesis
        if (rest.starts_with("(pixels (")) {
            const std::size_t corner = rest.find(")-(");
            if (corner != std::string_view::npos) end = rest.find("))", corner) + 1;
        } else if (rest.starts_with("(a capture, ") || rest.starts_with("(column") || rest.starts_with("(row")) {
            end = rest.find(')');
        }
        if (end == std::string_view::npos || end == 0) {
            shown += line[i++];
            continue;
        }
        shown += "(…)";
        i += end + 1;
    }
    return shown;
}
std::string cheque() { return genuineLine(kCheque).substr(std::string("genuine: ").size()); }
std::string genuine() { return genuineLine(kCheque) + " (…)"; }

std::vector<paper::PublicKey> trustedKeys(Trust trust) {
    switch (trust) {
    case Trust::none: return {};
    case Trust::bank: return {keys().bank.publicKey};
    case Trust::otherThenBank: return {keys().other.publicKey, keys().bank.publicKey};
    case Trust::other: return {keys().other.publicKey};
    }
    return {};
}

// The code given with --ref, as its text and parsed.
std::string givenText(Given given) {
    switch (given) {
    case Given::nothing: return "";
    case Given::reference: return formatChequeReference(kCheque);
    case Given::bankSigned: return printedCodeText(kCheque, "", bankId(), bankSignature());
    case Given::otherSigned: return printedCodeText(kCheque, "", otherId(), paper::signReference(keys().other, kCheque));
    }
    return "";
}

SignatureRules rulesOf(const SignedCase& c) {
    SignatureRules rules;
    rules.trusting = c.trust != Trust::none;
    rules.trusted = trustedKeys(c.trust);
    if (c.given != Given::nothing) rules.given = std::get<PrintedCode>(parsePrintedCode(givenText(c.given)));
    return rules;
}

// The command line for the case: the trusted keys as files, as --new-key writes them.
std::string commandFor(const SignedCase& c) {
    std::string command = std::string(CHEQUE12_SNAPSHOT) + " --verify " + captureOf(c.print);
    int n = 0;
    for (const paper::PublicKey& key : trustedKeys(c.trust)) {
        const auto file = scratch() / ("key" + std::to_string(++n) + "-" + key.keyId + ".pub");
        writeFile(file, paper::publicKeyFileText(key));
        command += " --trust " + file.string();
    }
    if (c.given != Given::nothing) command += " --ref '" + givenText(c.given) + "'";
    return command + " 2>&1";
}


class SignedCapture : public testing::TestWithParam<SignedCase> {};

// The library's verdict is the case's, and the command line says the same, one line.
TEST_P(SignedCapture, IsJudgedByItsSignatureFirst) {
    const SignedCase& c = GetParam();
    const CaptureVerdict verdict = checkSignedCaptureFile(captureOf(c.print), rulesOf(c), false);
    EXPECT_EQ(verdict.status, c.status) << verdict.line;
    EXPECT_EQ(withoutFigures(verdict.line), c.line());
    const Ran ran = run(commandFor(c));
    EXPECT_EQ(ran.output, captureOf(c.print) + ": " + verdict.line + "\n");
    EXPECT_EQ(ran.status, verdict.status);
}

INSTANTIATE_TEST_SUITE_P(
    Paper, SignedCapture,
    testing::Values(
        SignedCase{"signed_without_trust", Print::signedByBank, Trust::none, Given::nothing, 0,
                   [] { return genuine() + " signed by " + bankId() + " (not checked)"; }},
        SignedCase{"unsigned_without_trust", Print::unsignedCheque, Trust::none, Given::nothing, 0, genuine},
        SignedCase{"signed_by_a_trusted_key", Print::signedByBank, Trust::bank, Given::nothing, 0,
                   [] { return genuine() + " signed by " + bankId(); }},
        SignedCase{"signed_by_one_of_two_trusted_keys", Print::signedByBank, Trust::otherThenBank, Given::nothing, 0,
                   [] { return genuine() + " signed by " + bankId(); }},
        SignedCase{"signed_by_a_key_not_trusted", Print::signedByOther, Trust::bank, Given::nothing, 1,
                   [] { return "altered: the signature is by " + otherId() + ", a key not trusted"; }},
        SignedCase{"one_byte_of_the_signature_changed", Print::tampered, Trust::bank, Given::nothing, 1,
                   [] { return std::string("altered: the signature does not match"); }},
        SignedCase{"one_byte_changed_other_key_trusted", Print::tampered, Trust::other, Given::nothing, 1,
                   [] { return "altered: the signature is by " + bankId() + ", a key not trusted"; }},
        SignedCase{"unsigned_where_keys_are_trusted", Print::unsignedCheque, Trust::bank, Given::reference, 2,
                   [] { return std::string("cannot check: not signed"); }},
        SignedCase{"a_good_signature_over_an_altered_face", Print::bankButAltered, Trust::bank, Given::nothing, 1,
                   [] { return "altered: the pattern (…) - " + cheque(); }},
        SignedCase{"the_signature_given_is_the_printed_one", Print::signedByBank, Trust::bank, Given::bankSigned, 0,
                   [] { return genuine() + " signed by " + bankId(); }},
        SignedCase{"a_signature_given_over_an_unsigned_print", Print::unsignedCheque, Trust::none, Given::bankSigned, 1,
                   [] { return std::string("altered: the printed code's signature is not the one given"); }},
        SignedCase{"another_signature_given_than_printed", Print::signedByBank, Trust::bank, Given::otherSigned, 1,
                   [] { return std::string("altered: the printed code's signature is not the one given"); }},
        SignedCase{"a_torn_code_and_the_signature_given", Print::torn, Trust::bank, Given::bankSigned, 0,
                   [] { return genuine() + " signed by " + bankId(); }},
        SignedCase{"a_torn_code_and_no_signature_given", Print::torn, Trust::bank, Given::reference, 2,
                   [] { return std::string("cannot check: the QR code cannot be read; give --ref REF~KEYID~SIGNATURE"); }}),
    [](const testing::TestParamInfo<SignedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace channel
