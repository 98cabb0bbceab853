// The page's paper work, in a wasm of its own that the page loads the first time it is
// asked for, so that the page starts as fast without it: the cheque laid out for printing
// as `cheque12-snapshot --print` lays it out, and a photo of a printed cheque checked as
// `cheque12-snapshot --verify` checks it. The page calls these through ccall; results
// stay in this module's memory until the next call.
#include "app/cheque_reference.h"
#include "paper/print_layout.h"
#include "paper/printed_cheque.h"
#include "tools/capture_check.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<double> laidOut;        // the last page's figures (see cheque12_lay_out)
std::string verdictLine;            // the last check's line
RgbImage differencePicture;         // the last check's difference picture, if asked for

} // namespace

extern "C" {

// The printed page for a cheque area `rgb` (584 x 213, 3 bytes a pixel) and a QR code of
// `codeSize` x `codeSize` modules (`modules`, one byte each, 1 for dark), with the text
// under the code: the reference and, when signed, the key's id. Returns the figures'
// address: the slip's place on an A4 page (x, y in mm), the rectangle count, then six
// numbers a rectangle: left, top, right, bottom in slip mm, its colour as 0xRRGGBB, its part
// (0 picture, 1 mark, 2 code, 3 text).
const double* cheque12_lay_out(const std::uint8_t* rgb, const std::uint8_t* modules, int codeSize,
                               const char* reference, const char* keyId) {
    RgbImage cheque{paper::kChequeWidthPixels, paper::kChequeHeightPixels,
                    std::vector<std::uint8_t>(rgb, rgb + paper::kChequeWidthPixels * paper::kChequeHeightPixels * 3)};
    paper::QrModules code{codeSize, std::vector<bool>(modules, modules + codeSize * codeSize)};
    const std::vector<std::string> lines = paper::printedTextLines(reference, keyId);
    const paper::PrintedPage page = paper::layOutPage(cheque, code, lines, paper::kA4);
    laidOut = {page.slipOnPage.x, page.slipOnPage.y, double(page.rectangles.size())};
    for (const paper::PrintedRectangle& r : page.rectangles) {
        const int colour = r.colour.red << 16 | r.colour.green << 8 | r.colour.blue;
        laidOut.insert(laidOut.end(), {r.left, r.top, r.right, r.bottom, double(colour), double(int(r.part))});
    }
    return laidOut.data();
}

// Checks a photo (`width` x `height`, 3 bytes a pixel) against the cheque `reference`
// names, or the one its QR code names when `reference` is empty. Returns the status (0
// genuine, 1 altered, 2 cannot check); the line and the difference picture are fetched
// by the calls below.
int cheque12_check(const std::uint8_t* rgb, int width, int height, const char* reference, int wantDifference) {
    RgbImage capture{width, height, std::vector<std::uint8_t>(rgb, rgb + std::size_t(width) * height * 3)};
    std::optional<ChequeReference> given;
    if (*reference) {
        const ParsedChequeReference parsed = parseChequeReference(reference);
        if (const auto* why = std::get_if<std::string>(&parsed)) {
            verdictLine = "cannot check: the address names no cheque (" + *why + ")";
            differencePicture = {};
            return 2;
        }
        given = std::get<ChequeReference>(parsed);
    }
    CaptureVerdict verdict = checkCapture(capture, given, wantDifference != 0);
    verdictLine = verdict.line;
    differencePicture = verdict.difference ? std::move(*verdict.difference) : RgbImage{};
    return verdict.status;
}

const char* cheque12_verdict_line() { return verdictLine.c_str(); }
int cheque12_difference_width() { return differencePicture.width; }
int cheque12_difference_height() { return differencePicture.height; }
const std::uint8_t* cheque12_difference_rgb() { return differencePicture.rgb.data(); }

} // extern "C"
