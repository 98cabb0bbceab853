#pragma once
// The cheques the paper tests print: a cheque's screen drawn from its reference, altered or
// not, printed as the program prints it, then through the simulated channel.
#include "app/cheque_reference.h"
#include "display/device.h"
#include "paper/printed_cheque.h"
#include "tests/paper/alterations.h"
#include "tests/paper/capture_channel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace channel {

struct ChequeScreen {
    Framebuffer pixels;
    Palette palette;
};
// The finished screen of the cheque `reference` names; throws if the run cannot get there.
ChequeScreen drawCheque(const ChequeReference& reference);

// The page the print makes of `picture`, its code naming `reference`, signed when given a
// key id and a signature (which need not be the reference's: a forger's code).
paper::PrintedPage printPage(const Framebuffer& picture, const Palette& palette, const ChequeReference& reference,
                             const std::string& keyId = {}, std::span<const std::uint8_t> signature = {});

// The page rasterised at `dotsPerInch` and captured through the channel.
SimulatedCapture printAndCapture(const paper::PrintedPage& page, double dotsPerInch, const ChannelSettings& settings);

// One capture to check: a cheque, maybe altered, printed at a resolution, through a channel.
struct CaptureCase {
    ChequeReference reference;
    std::optional<AlterationKind> alteration;
    std::uint64_t alterationSeed = 0;
    double printDotsPerInch = 300;
    ChannelSettings settings;
};

// A case drawn from `seed` across the whole envelope: any cheque of the first few of a run
// on any day, printed at 300 or 600 dpi, scanned or (more often) photographed.
CaptureCase envelopeCase(std::uint64_t seed, std::optional<AlterationKind> alteration);

struct CaseCapture {
    SimulatedCapture capture;
    std::string expectedRegion; // "" for a genuine cheque
    std::string alterationMade; // what was done, for messages
};
CaseCapture captureCase(const CaptureCase& chequeCase);

// The cheque the pattern of the `otherPattern` alteration comes from: the next of the run.
ChequeReference otherChequeOf(const ChequeReference& reference);

// A shell command's standard output and exit status; its errors go to the test's own.
struct Ran {
    int status;
    std::string output;
};
Ran run(const std::string& command);

} // namespace channel
