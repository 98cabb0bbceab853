// The page's paper work, in a wasm of its own that the page loads the first time it is
// asked for, so that the page starts as fast without it: the cheque laid out for printing
// as `cheque12-snapshot --print` lays it out, and a photo of a printed cheque checked as
// `cheque12-snapshot --verify` checks it. The page calls these through ccall; results
// stay in this module's memory until the next call. A photo is checked in two steps, as
// the page's QR reader answers only later: the slip found and the code's area
// straightened (cheque12_find), then, given the code's text, the rest (cheque12_check).
#include "app/cheque_reference.h"
#include "paper/capture_geometry.h"
#include "paper/printed_code.h"
#include "paper/code_area.h"
#include "paper/print_layout.h"
#include "paper/printed_cheque.h"
#include "tools/capture_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<double> laidOut;        // the last page's figures (see cheque12_lay_out)
std::string verdictLine;            // the last check's line
RgbImage differencePicture;         // the last check's difference picture, if asked for
RgbImage photo;                     // the photo being checked, between its two steps
std::optional<paper::CaptureGeometry> slip;
paper::CodeArea codeArea;
std::string printedCode;            // the code read, as cheque12_printed_code gives it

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

// The first step of a photo's check (`width` x `height`, 3 bytes a pixel): finds the
// slip and straightens the code's area (cheque12_code_area, cheque12_code_side). Returns 1
// when found; else 0, and the verdict (cannot check) is the reason.
int cheque12_find(const std::uint8_t* rgb, int width, int height) {
    photo = RgbImage{width, height, std::vector<std::uint8_t>(rgb, rgb + std::size_t(width) * height * 3)};
    differencePicture = {};
    codeArea = {};
    printedCode.clear();
    auto found = paper::findSlip(photo);
    if (const auto* why = std::get_if<std::string>(&found)) {
        verdictLine = "cannot check: " + *why;
        slip.reset();
        photo = {};
        return 0;
    }
    slip = std::get<paper::CaptureGeometry>(found);
    codeArea = paper::straightenedCodeArea(photo, *slip);
    return 1;
}
const std::uint8_t* cheque12_code_area() { return codeArea.luminance.data(); }
int cheque12_code_side() { return codeArea.side; }

// The second step: the photo checked against the cheque `reference` names, or the one its
// code names when `reference` is empty; `code` is the code's text when `codeRead`. Returns
// the status (0 genuine, 1 altered, 2 cannot check); the line, the code and the difference
// picture are fetched by the calls below.
int cheque12_check(const char* reference, const char* code, int codeRead, int wantDifference) {
    std::optional<ChequeReference> given;
    if (*reference) {
        const ParsedChequeReference parsed = parseChequeReference(reference);
        if (const auto* why = std::get_if<std::string>(&parsed)) {
            verdictLine = "cannot check: the address names no cheque (" + *why + ")";
            photo = {};
            return 2;
        }
        given = std::get<ChequeReference>(parsed);
    }
    if (!slip) {
        verdictLine = "cannot check: no photo was given";
        return 2;
    }
    std::optional<std::string> text;
    if (codeRead) {
        text = code;
        auto parsed = parsePrintedCode(code);
        if (const auto* printed = std::get_if<PrintedCode>(&parsed))
            printedCode = printedCodeText(printed->reference, "", printed->keyId, printed->signature);
        else
            printedCode = "!" + std::get<std::string>(parsed);
    }
    CaptureVerdict verdict = checkFoundCapture(photo, *slip, text, given, wantDifference != 0);
    photo = {};
    slip.reset();
    verdictLine = verdict.line;
    differencePicture = verdict.difference ? std::move(*verdict.difference) : RgbImage{};
    return verdict.status;
}

// The printed code the last check read, in the one spelling of its parts, REF or
// REF~KEYID~SIGNATURE, the address left out; "!" and what is wrong with it where it is no
// cheque's; "" where none was read.
const char* cheque12_printed_code() { return printedCode.c_str(); }

const char* cheque12_verdict_line() { return verdictLine.c_str(); }
int cheque12_difference_width() { return differencePicture.width; }
int cheque12_difference_height() { return differencePicture.height; }
const std::uint8_t* cheque12_difference_rgb() { return differencePicture.rgb.data(); }

} // extern "C"
