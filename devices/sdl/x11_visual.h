#pragma once
// What the X display's default visual is, asked once SDL's video has started: whether it
// can show colour at all, and whether it is a colour map (8-bit PseudoColor, say), on
// which SDL can neither make a window surface nor render. On any other window system, a
// colour display as far as this can tell.
struct DisplayVisual {
    bool showsColour = true;       // false: shades of grey alone (StaticGray, GrayScale)
    unsigned long colourMapId = 0; // a PseudoColor or StaticColor visual's id, else 0
};
DisplayVisual askDisplayVisual();
