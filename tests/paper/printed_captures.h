#pragma once
// The cheques the paper tests print: a cheque's screen drawn from its reference, printed
// as the program prints it, then through the simulated channel.
#include "app/cheque_reference.h"
#include "display/device.h"
#include "paper/printed_cheque.h"
#include "tests/paper/capture_channel.h"

namespace channel {

struct ChequeScreen {
    Framebuffer pixels;
    Palette palette;
};
// The finished screen of the cheque `reference` names; throws if the run cannot get there.
ChequeScreen drawCheque(const ChequeReference& reference);

// The page the print makes of `picture`, its code naming `reference`.
paper::PrintedPage printPage(const Framebuffer& picture, const Palette& palette, const ChequeReference& reference);

// The page rasterised at `dotsPerInch` and captured through the channel.
SimulatedCapture printAndCapture(const paper::PrintedPage& page, double dotsPerInch, const ChannelSettings& settings);

} // namespace channel
