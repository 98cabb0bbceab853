#pragma once
// Where a printed cheque's parts lie, in millimetres on the paper: the print puts them
// there and the capture check looks for them there. Everything is measured from the top
// left corner of the cheque itself (the slip's origin), x to the right and y down, so
// that a capture that shows only the slip, at any scale, can be read without knowing the
// page it was printed on.
#include "cheque/screen_layout.h"

namespace paper {

// The cheque area at a real cheque's size: each picture pixel a square of 0.30 mm.
inline constexpr double kMillimetresPerPicturePixel = 0.30;
inline constexpr int kChequeWidthPixels = kChequeArea.right - kChequeArea.left + 1;  // 584
inline constexpr int kChequeHeightPixels = kChequeArea.bottom - kChequeArea.top + 1; // 213
inline constexpr double kChequeWidthMm = kChequeWidthPixels * kMillimetresPerPicturePixel;   // 175.2
inline constexpr double kChequeHeightMm = kChequeHeightPixels * kMillimetresPerPicturePixel; // 63.9

// Four registration marks, solid black squares, one outside each corner of the cheque:
// their centres lie kMarkOffsetMm out from the corner, across and down, and nothing else
// is printed within kMarkClearMm of a mark's edge. Solid squares, unlike a QR code's
// ringed finder patterns, cannot be taken for part of the code by a QR reader.
inline constexpr double kMarkSideMm = 6.0;
inline constexpr double kMarkOffsetMm = 7.0;
inline constexpr double kMarkClearMm = 3.0;

struct SlipPoint {
    double x, y; // mm from the cheque's top left corner
};
// The marks' centres, clockwise from the top left.
inline constexpr SlipPoint kMarkCentres[4] = {
    {-kMarkOffsetMm, -kMarkOffsetMm},
    {kChequeWidthMm + kMarkOffsetMm, -kMarkOffsetMm},
    {kChequeWidthMm + kMarkOffsetMm, kChequeHeightMm + kMarkOffsetMm},
    {-kMarkOffsetMm, kChequeHeightMm + kMarkOffsetMm},
};

// The QR code lies below the bottom marks, its quiet zone's left edge in line with the
// cheque's left edge: which side the code is on tells up from down. Its size follows from
// its version; its modules are kQrModuleMm square, inside a white quiet zone of
// kQrQuietModules modules.
inline constexpr double kQrModuleMm = 0.7;
inline constexpr int kQrQuietModules = 4;
inline constexpr double kQrTopMm = kChequeHeightMm + kMarkOffsetMm + kMarkSideMm / 2 + kMarkClearMm; // quiet zone's top
inline constexpr double kQrLeftMm = 0.0;
// Under the code, in the program's 8 x 16 font at kMillimetresPerPicturePixel a font
// pixel: the reference, then the program's name and version.
inline constexpr double kTextGapMm = 1.0; // between the quiet zone's bottom and the text

// The slip's place on the page: the cheque centred across, its top edge this far down.
struct PaperSize {
    const char* name;
    double widthMm, heightMm;
};
inline constexpr PaperSize kA4{"a4", 210.0, 297.0};
inline constexpr PaperSize kLetter{"letter", 215.9, 279.4};
inline constexpr double kChequeTopOnPageMm = 30.0;
constexpr double chequeLeftOnPageMm(const PaperSize& paper) { return (paper.widthMm - kChequeWidthMm) / 2; }

} // namespace paper
