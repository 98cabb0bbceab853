#pragma once
// What a forger does to a cheque before it is printed again, on its 640 x 480 picture:
// a glyph changed, two letters swapped, a digit repainted, a square of the pattern taken
// away, another cheque's pattern under these details. Each comes with the region of the
// face a checker should name.
#include "display/device.h"

#include <cstdint>
#include <optional>
#include <string>

namespace channel {

// The face's text fields, where the print puts them (row, first column, columns).
struct TextField {
    const char* region; // as a checker names it
    int row, firstColumn, lastColumn;
};
inline constexpr TextField kPayee{"the payee", 16, 30, 54};
inline constexpr TextField kAmountInWords{"the amount in words", 18, 7, 58};
inline constexpr TextField kPenceInWords{"the amount in words", 20, 7, 58};
inline constexpr TextField kAmountInFigures{"the amount in figures", 20, 63, 71};
inline constexpr TextField kDate{"the date", 14, 62, 75};
inline constexpr const char* kPatternRegion = "the pattern";

// The character whose glyph a text cell shows in black, ' ' for none; nullopt if the cell's
// black pixels are no character's glyph.
std::optional<unsigned char> characterAt(const Framebuffer& picture, int row, int column);

// The cell's glyph drawn anew as `character`, as with a pen: the old glyph's pixels that
// the new one lacks become ground, the new one's are black.
void redrawGlyph(Framebuffer& picture, int row, int column, unsigned char character);
// The whole cell, glyph and pattern, copied over another (an image editor's copy and paste).
void copyCell(Framebuffer& picture, int row, int fromColumn, int toColumn);

enum class AlterationKind { changedGlyph, swappedLetters, repaintedDigit, patternSquareRemoved, otherPattern };
inline constexpr AlterationKind kAlterationKinds[] = {AlterationKind::changedGlyph, AlterationKind::swappedLetters,
                                                      AlterationKind::repaintedDigit, AlterationKind::patternSquareRemoved,
                                                      AlterationKind::otherPattern};
const char* alterationName(AlterationKind kind);

struct Alteration {
    Framebuffer picture;
    std::string region; // the region a checker should name
    std::string what;   // e.g. "the 4 of the amount in figures (column 66) repainted as 5"
};

// An alteration of `kind` at a place drawn from `seed`. `otherCheque` is another cheque's
// picture, for the pattern under these details.
Alteration alter(const Framebuffer& picture, AlterationKind kind, std::uint64_t seed, const Framebuffer& otherCheque);

// The face of one cheque with the pattern of another.
Framebuffer faceOverOtherPattern(const Framebuffer& face, const Framebuffer& pattern);

} // namespace channel
