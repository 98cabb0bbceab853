#pragma once
// The screen's shared places and colours: the cheque area that the face, the pattern and
// the contact screen all draw in, and the palette attributes as start-up sets them.

// The cheque area, in pixels, inside the third panel.
struct PixelRect {
    int left, top, right, bottom;
};
inline constexpr PixelRect kChequeArea{28, 186, 611, 398};

namespace colour {
inline constexpr int kGround = 0;   // grey: the ground the pattern may paint on
inline constexpr int kFirstRed = 1; // 1 to 7: the pattern's reds, darkest first
inline constexpr int kLastRed = 7;
inline constexpr int kBlack = 8;     // the frame's shadow, texts, the cheque's details
inline constexpr int kLightGrey = 9; // the cheque's printed form
inline constexpr int kWhite = 15;    // the frame's light edge, headings
} // namespace colour
