#pragma once
// The verifier's comparison: a picture someone handed in against the screen redrawn from
// the cheque's reference, pixel by pixel, colours matched to the palette exactly.
#include "app/cheque_reference.h"
#include "cheque/screen_layout.h"
#include "display/device.h"

#include <cstdint>
#include <string>
#include <vector>

struct Differences {
    long count = 0;
    PixelRect within{};             // the smallest rectangle holding them, when there are any
    bool inPattern = false;         // where the pattern draws: the cheque area's ground and reds
    bool inPrintedDetails = false;  // the cheque's form, and the text cells of its payee, amount, date
    bool inFrameOrTexts = false;    // outside the cheque area
    std::vector<bool> marked;       // 640 x 480, row by row
};

// `colours`: 640 x 480 pixels as 0xRRGGBB, any other value being no colour of the palette.
Differences compareWithRedrawn(const std::vector<std::uint32_t>& colours, const Framebuffer& redrawn,
                               const Palette& palette);

// The verifier's lines, after "FILE: ".
std::string genuineLine(const ChequeReference& cheque);
std::string alteredLine(const Differences& differences);

// The picture handed in, faded, with each differing pixel in magenta and a blue frame
// around them all: 640 x 480 RGB.
std::vector<std::uint8_t> differencePicture(const std::vector<std::uint32_t>& colours,
                                            const Differences& differences);
