#pragma once
// The snapshot tool's printing: --print writes a printable cheque (a PDF, or a PNG at a
// resolution), --new-key makes a key pair to sign the cheques printed.
#include <optional>
#include <string_view>

// The options that only --print takes.
inline constexpr std::string_view kPrintOptions[] = {"--picture", "--link", "--sign", "--dpi", "--paper"};

// nullopt when the command line asks for neither; else does what it asks
// and gives the status to end with. A mistake on the command line is one line and a
// pointer to --help, status 2.
std::optional<int> runPaperCommand(int argc, char** argv);
