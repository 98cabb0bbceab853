#pragma once
// The 8 x 16 glyphs of the 256 code page 437 characters, made at build time from GNU
// Unifont. Each glyph is 16 rows, top first; bit 7 of a row is its leftmost pixel.
#include <array>
#include <cstdint>

using Glyph = std::array<std::uint8_t, 16>;
extern const std::array<Glyph, 256> kFontGlyphs;
