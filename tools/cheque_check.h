#pragma once
// The verifier's comparison: a picture someone handed in against the screen redrawn from
// the cheque's reference, pixel by pixel, colours matched to the palette exactly.
#include "app/cheque_reference.h"
#include "cheque/screen_layout.h"
#include "display/device.h"
#include "tools/screen_run.h"

#include <cstdint>
#include <string>
#include <vector>

struct Differences {
    long count = 0;
    PixelRect within{};             // the smallest rectangle holding them, when there are any
    // Where they are. In the cheque area, a text cell whose ink differs (the form, a
    // letter or figure of the payee, amount or date, changed, taken away or added) is the
    // printed details; any other difference there, a pixel of the pattern missing, added or
    // in another red, is the pattern's.
    bool inPattern = false;
    bool inPrintedDetails = false;
    bool inContactScreen = false;   // the cheque area, where it shows the contact screen
    bool inFrameOrTexts = false;    // outside the cheque area
    std::vector<bool> marked;       // 640 x 480, row by row
};

// `colours`: 640 x 480 pixels as 0xRRGGBB, any other value being no colour of the palette;
// `redrawn` shows the cheque, or else the contact screen.
Differences compareWithRedrawn(const std::vector<std::uint32_t>& colours, const Framebuffer& redrawn,
                               const Palette& palette, bool showsCheque = true);

// The pattern only ever adds pixels, each in its final red: the passes a picture of it
// holds are those up to the last that painted a pixel the picture shows painted.
int passesShown(const std::vector<std::uint32_t>& colours, const ChequeRedrawn& redrawn);
// The cheque's screen once its pattern has been drawn to `pass`.
Framebuffer drawnToPass(const ChequeRedrawn& redrawn, int pass);

// The picture against the screen it comes closest to: the cheque with its pattern drawn
// as far as the picture shows it, or the contact screen after it.
struct Match {
    bool contactScreen = false;
    int passesShown = 0;  // of the cheque's pattern
    int passes = 0;       // the pattern's whole sweep
    bool complete = true; // every pixel of the pattern is there
    Differences differences;
};
Match matchWithRedrawn(const std::vector<std::uint32_t>& colours, const ChequeRedrawn& redrawn);

// The verifier's lines, after "FILE: ": genuine (or the contact screen as drawn) when the
// match has no differences, else altered.
std::string matchLine(const ChequeReference& cheque, const Match& match);
std::string genuineLine(const ChequeReference& cheque);
std::string alteredLine(const Differences& differences);

// The picture handed in, faded, with each differing pixel in magenta and a blue frame
// around them all: 640 x 480 RGB.
std::vector<std::uint8_t> differencePicture(const std::vector<std::uint32_t>& colours,
                                            const Differences& differences);
