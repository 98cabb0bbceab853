/*
 * Decides what the signature in a cheque's code does to its verdict, and puts that decision ahead
 * of the comparison of a captured picture. judgeSignature gives back either a status that ends the
 * check or the words for the end of a genuine line. checkSignedCaptureFile reads a picture and
 * passes it to checkSignedCapture, which finds the slip, reads its QR code, has the signature
 * judged and goes on to compare the picture only when no status came back.
 */
#include "tools/signed_check.h"

#include "tools/verify.h" // the statuses

#ifdef CHEQUE12_WITH_CAPTURE_CHECK
#include "paper/capture_geometry.h"
#include "paper/image_reading.h"
#endif

namespace {

SignatureJudgement verdict(int status, const std::string& line) { return {status, line, ""}; }

// Leaves the reference out: judgeSignature has already returned when the two references differ.
bool sameSignature(const PrintedCode& a, const PrintedCode& b) {
    return a.keyId == b.keyId && a.signature == b.signature;
}

} // namespace

SignatureJudgement judgeSignature(const SignatureRules& rules, PrintedCodeKind printed, const std::string& printedText) {
    std::optional<PrintedCode> code;
    if (printed == PrintedCodeKind::read) {
        auto parsed = parsePrintedCode(printedText);
        if (auto* wrong = std::get_if<std::string>(&parsed)) {
            // A code that reads but is no cheque's: the check says so where it matters.
            if (!rules.trusting) return {};
            return verdict(kAltered, "altered: the printed code does not read as a cheque's (" + *wrong + ")");
        }
        code = std::get<PrintedCode>(parsed);
        // Another cheque named: the check's own verdict says which.
        if (rules.given && rules.given->reference != code->reference) return {};
        // A --ref without a signature says nothing against a signed print, but a signed --ref
        // against an unsigned print differs and is altered. This holds without --trust too.
        if (rules.given && !rules.given->signature.empty() && !sameSignature(*rules.given, *code))
            return verdict(kAltered, "altered: the printed code's signature is not the one given");
    }
    // Only when no code was read: a printed code that reads but is unsigned is not made good by
    // the signature given.
    if (!code) code = rules.given;
    const bool signedCode = code && !code->signature.empty();
    // Here the signature decides nothing, so the status stays empty and the comparison goes on.
    if (!rules.trusting) return {std::nullopt, "", signedCode ? " signed by " + code->keyId + " (not checked)" : ""};
    if (!signedCode && printed == PrintedCodeKind::unreadable)
        return verdict(kCannotCheck, "cannot check: the QR code cannot be read; give --ref REF~KEYID~SIGNATURE");
    if (!signedCode) return verdict(kCannotCheck, "cannot check: not signed");
#ifdef CHEQUE12_WITH_SIGNING
    // The checked code may be the printed one or the one given; signedCode is true by now.
    const paper::SignatureCheck check = paper::checkSignature(*code, rules.trusted);
    switch (check.status) {
    case paper::SignatureStatus::notSigned: return verdict(kCannotCheck, "cannot check: not signed");
    case paper::SignatureStatus::badSignature: return verdict(kAltered, "altered: the signature does not match");
    case paper::SignatureStatus::keyNotTrusted:
        return verdict(kAltered, "altered: the signature is by " + check.keyId + ", a key not trusted");
    case paper::SignatureStatus::trusted: break;
    }
    return {std::nullopt, "", " signed by " + check.keyId};
#else
    return verdict(kCannotCheck, "cannot check: this build checks no signatures (it was built without libsodium)");
#endif
}

#ifdef CHEQUE12_WITH_CAPTURE_CHECK
namespace {

CaptureVerdict said(int status, const std::string& line) {
    CaptureVerdict verdict;
    verdict.status = status;
    verdict.line = line;
    return verdict;
}

} // namespace

CaptureVerdict checkSignedCapture(const RgbImage& capture, const SignatureRules& rules, bool wantDifference) {
    auto found = paper::findSlip(capture);
    if (auto* wrong = std::get_if<std::string>(&found)) return said(kCannotCheck, "cannot check: " + *wrong);
    const paper::CaptureGeometry& slip = std::get<paper::CaptureGeometry>(found);
    const std::optional<std::string> code = paper::readQrCode(capture, &slip);
    // A capture is expected to carry a code, so one that was not read is unreadable, not none,
    // which leads to the advice to give --ref.
    const SignatureJudgement signature =
        judgeSignature(rules, code ? PrintedCodeKind::read : PrintedCodeKind::unreadable, code.value_or(""));
    if (signature.status) return said(*signature.status, signature.line);

    std::optional<ChequeReference> given;
    if (rules.given) given = rules.given->reference;
    CaptureVerdict verdict = checkFoundCapture(capture, slip, code, given, wantDifference);
    // An altered or uncheckable picture must not carry the signer's name, so the ending goes on a
    // genuine line alone.
    if (verdict.status == kGenuine) verdict.line += signature.genuineEnding;
    return verdict;
}

CaptureVerdict checkSignedCaptureFile(const std::string& path, const SignatureRules& rules, bool wantDifference) {
    auto read = paper::readCaptureFile(path);
    if (auto* wrong = std::get_if<std::string>(&read)) return said(kCannotCheck, "cannot check: " + *wrong);
    return checkSignedCapture(std::get<RgbImage>(read), rules, wantDifference);
}
#endif
