#pragma once
// The verifier: a file handed in, checked against the cheque it names, redrawn. Each file
// gets one line and a status; many are checked side by side, their lines in the order
// given.
#include "app/cheque_reference.h"
#include "tools/signed_check.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kGenuine = 0, kAltered = 1, kCannotCheck = 2;

struct VerifyOptions {
    // The cheque, whatever the file names (with its signature, if given one), and the keys
    // trusted to have signed it.
    SignatureRules cheque;
    std::string diff; // where the picture with its differences marked goes; "" for none
};

struct VerifyResult {
    int status = kCannotCheck;
    // For standard output, "FILE: genuine: ...", "FILE: altered: ..." or "FILE: cannot
    // check: ..."; or, when `failed`, what went wrong for standard error (the verdict is
    // then withheld: the difference picture asked for could not be written).
    std::string line;
    bool failed = false;
};

VerifyResult verifyFile(const std::string& path, const VerifyOptions& options);

// Every file on up to `jobs` threads; `report` is called on the calling thread with each
// result in the order of `paths`, as soon as it and those before it are known.
void verifyFiles(const std::vector<std::string>& paths, const VerifyOptions& options, int jobs,
                 const std::function<void(const VerifyResult&)>& report);

// Whether two names lead to one file (followed through links, compared by device and
// inode); false where either is not there.
bool sameFile(const std::string& a, const std::string& b);
