#pragma once
// The snapshot tool's printing: --print writes a printable cheque (a PDF, or a PNG at a
// resolution), --new-key makes a key pair to sign the cheques printed.
#include <optional>

// nullopt when the command line asks for neither (or for --help); else does what it asks
// and gives the status to end with. A mistake on the command line is one line and a
// pointer to --help, status 2.
std::optional<int> runPaperCommand(int argc, char** argv);
