#pragma once
// Signatures in a check. With --trust, a cheque is genuine only if its code is signed by a
// trusted key: the signature is judged before anything else, and one that fails, or none,
// decides the verdict alone. Without --trust, a signed cheque's genuine line says by whom,
// not checked.
//
// The code whose signature counts is the one printed on the capture, where it can be read,
// else the one given with --ref (REF~KEYID~SIG, as a phone read it off the paper). Both
// there, the given signature must be the printed one, as the references must be the same.
#include "paper/printed_code.h"
#include "paper/signatures.h" // the key's plain data; checking needs the build's libsodium
#include "paper/rgb_image.h"

#include <optional>
#include <string>
#include <vector>

struct SignatureRules {
    bool trusting = false; // --trust given
    std::vector<paper::PublicKey> trusted;
    // --ref's cheque, with its key id and signature when given them.
    std::optional<PrintedCode> given;
};

// What the signature does to a verdict: one of its own, that stands instead of the check's
// (status and line, after "FILE: "), or the words a genuine line ends with.
struct SignatureJudgement {
    std::optional<int> status;
    std::string line;
    std::string genuineEnding; // " signed by KEYID", " signed by KEYID (not checked)" or ""
};

// Whether the picture has a printed code (a capture) or none (an exact screenshot), and
// its text when one was read.
enum class PrintedCodeKind { none, unreadable, read };
SignatureJudgement judgeSignature(const SignatureRules& rules, PrintedCodeKind printed,
                                  const std::string& printedText = {});

#ifdef CHEQUE12_WITH_CAPTURE_CHECK
#include "tools/capture_check.h"
// The capture check with the signature judged first.
CaptureVerdict checkSignedCapture(const RgbImage& capture, const SignatureRules& rules, bool wantDifference);
CaptureVerdict checkSignedCaptureFile(const std::string& path, const SignatureRules& rules, bool wantDifference);
#endif
