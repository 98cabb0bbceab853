/*
 * Makes altered copies of a cheque's picture, each with the region and a sentence that tell what
 * was altered. alter() builds one SeededRandom from the seed and hands it to the builder for the
 * kind asked for. A builder reads its candidate cells or pixels from the untouched input, picks
 * among them, copies the picture and edits the copy, so the input stays as it was. Text is read
 * back through characterAt, which redrawGlyph also uses to know which pixels to clear. A builder
 * that finds nothing to alter throws std::logic_error.
 */
#include "tests/paper/alterations.h"

#include "cheque/screen_layout.h"
#include "display/font.h"
#include "tests/paper/seeded_random.h"

#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

namespace channel {
namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;
std::size_t pixelIndex(int x, int y) { return std::size_t(y) * kScreenWidth + x; }
// Rows and columns count from 1, as in the TextField constants: column 30 starts at x = 8 * 29 =
// 232, row 16 at y = 16 * 15 = 240.
int cellLeft(int column) { return kCellWidth * (column - 1); }
int cellTop(int row) { return kCellHeight * (row - 1); }

// Takes the reds to be one unbroken run of attributes, both ends included.
bool isRed(std::uint8_t attribute) { return attribute >= colour::kFirstRed && attribute <= colour::kLastRed; }

struct Cell {
    int row, column;
    unsigned char character;
};

// The cells of `field` that hold a character `wanted` accepts.
template <typename Accept>
std::vector<Cell> cellsOf(const Framebuffer& picture, const TextField& field, Accept wanted) {
    // Cells come out in rising column order, which swappedLetters needs to find neighbours. A cell
    // whose black pixels match no glyph is skipped, while a blank one reaches `wanted` as ' '.
    std::vector<Cell> cells;
    for (int column = field.firstColumn; column <= field.lastColumn; ++column) {
        const std::optional<unsigned char> character = characterAt(picture, field.row, column);
        if (character && wanted(*character)) cells.push_back({field.row, column, *character});
    }
    return cells;
}

// Another character of the same kind: digit for digit, capital for capital, small for small.
unsigned char anotherOfItsKind(unsigned char character, SeededRandom& random) {
    // Whatever is neither digit nor capital is taken for a small letter, so the caller must pass a
    // letter or a digit.
    const auto [first, count] = std::isdigit(character)   ? std::pair{'0', 10}
                                : std::isupper(character) ? std::pair{'A', 26}
                                                          : std::pair{'a', 26};
    // A step of 1 to count - 1, wrapped round, cannot land on the character it started from: '7'
    // with a step of 5 gives (7 + 5) % 10 = 2, so '2'.
    return (unsigned char)(first + (character - first + random.whole(1, count - 1)) % count);
}

template <typename Item>
const Item& pick(const std::vector<Item>& items, SeededRandom& random, const char* what) {
    // An empty list has no valid index to draw. The result is a reference into `items`, so the
    // vector must outlive its use.
    if (items.empty()) throw std::logic_error(std::string("no ") + what + " to alter on this cheque");
    return items[std::size_t(random.whole(0, int(items.size()) - 1))];
}

Alteration changedGlyph(const Framebuffer& picture, SeededRandom& random) {
    // The pence line carries the same region name as the line of words above it, so a change in
    // either is reported alike. The field is drawn before its cells are read: if it holds no
    // letter or digit, pick throws and no other field is tried.
    static constexpr const TextField* kFields[] = {&kPayee, &kAmountInWords, &kPenceInWords, &kDate};
    const TextField& field = *kFields[random.whole(0, 3)];
    // Copied, not bound by reference: the vector pick returns a reference into is a temporary that
    // dies with this statement.
    const Cell cell = pick(cellsOf(picture, field, [](unsigned char c) { return std::isalnum(c) != 0; }), random, "character");
    const unsigned char replacement = anotherOfItsKind(cell.character, random);
    Alteration alteration{picture, field.region, ""};
    redrawGlyph(alteration.picture, cell.row, cell.column, replacement);
    alteration.what = std::string("the ") + char(cell.character) + " of " + field.region + " (column " +
                      std::to_string(cell.column) + ") changed to " + char(replacement);
    return alteration;
}

Alteration swappedLetters(const Framebuffer& picture, SeededRandom& random) {
    const std::vector<Cell> letters = cellsOf(picture, kPayee, [](unsigned char c) { return std::isalpha(c) != 0; });
    std::vector<std::pair<Cell, Cell>> pairs;
    // Written as i + 1 < size so that an empty list ends at once instead of wrapping below zero. A
    // pair needs adjoining columns, so letters on both sides of a space do not count, and two
    // different letters, or the swap would change nothing: "ANNA" gives AN and NA but not NN.
    for (std::size_t i = 0; i + 1 < letters.size(); ++i)
        if (letters[i + 1].column == letters[i].column + 1 && letters[i + 1].character != letters[i].character)
            pairs.emplace_back(letters[i], letters[i + 1]);
    const auto& [left, right] = pick(pairs, random, "two letters");
    Alteration alteration{picture, kPayee.region, ""};
    // Both characters were read before the first redraw, so the second still gets the letter that
    // stood on the left.
    redrawGlyph(alteration.picture, left.row, left.column, right.character);
    redrawGlyph(alteration.picture, right.row, right.column, left.character);
    alteration.what = std::string("the payee's ") + char(left.character) + char(right.character) + " (columns " +
                      std::to_string(left.column) + "-" + std::to_string(right.column) + ") swapped";
    return alteration;
}

Alteration repaintedDigit(const Framebuffer& picture, SeededRandom& random) {
    const std::vector<Cell> digits = cellsOf(picture, kAmountInFigures, [](unsigned char c) { return std::isdigit(c) != 0; });
    std::vector<std::pair<Cell, Cell>> pairs; // from, to
    // Pairs are ordered, as either digit may replace the other: the digits 1, 2, 2 give four
    // pairs. Equal digits are left out because the figure would read the same, so an amount made
    // of one repeated digit makes pick throw.
    for (const Cell& from : digits)
        for (const Cell& to : digits)
            if (from.character != to.character) pairs.emplace_back(from, to);
    const auto& [from, to] = pick(pairs, random, "two different digits");
    Alteration alteration{picture, kAmountInFigures.region, ""};
    // Unlike redrawGlyph this carries the source cell's pattern along, so the target cell repeats
    // a piece of pattern from elsewhere in the row.
    copyCell(alteration.picture, from.row, from.column, to.column);
    alteration.what = std::string("the ") + char(to.character) + " of the amount in figures (column " +
                      std::to_string(to.column) + ") repainted as " + char(from.character);
    return alteration;
}

// Whether any pixel of the rectangle, grown by `margin`, is the face's print (black or
// the form's grey): a square kept clear of them changes the pattern alone.
bool touchesPrint(const Framebuffer& picture, int left, int top, int side, int margin) {
    // Both ends are inclusive and cut to the cheque's area: a square of side 12 at left 100 with
    // margin 3 covers x from 97 to 100 + 12 - 1 + 3 = 114.
    for (int y = std::max(kChequeArea.top, top - margin); y <= std::min(kChequeArea.bottom, top + side - 1 + margin); ++y)
        for (int x = std::max(kChequeArea.left, left - margin); x <= std::min(kChequeArea.right, left + side - 1 + margin); ++x) {
            const std::uint8_t attribute = picture[pixelIndex(x, y)];
            if (attribute == colour::kBlack || attribute == colour::kLightGrey) return true;
        }
    return false;
}

Alteration patternSquareRemoved(const Framebuffer& picture, SeededRandom& random) {
    const int side = random.whole(12, 24);
    // A square away from the print where the pattern is dense enough to be missed.
    for (int attempt = 0; attempt < 5000; ++attempt) {
        // The + 1 lets the square's last pixel, left + side - 1, fall on the area's right edge but
        // not beyond it.
        const int left = random.whole(kChequeArea.left, kChequeArea.right - side + 1);
        const int top = random.whole(kChequeArea.top, kChequeArea.bottom - side + 1);
        int reds = 0;
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x) reds += isRed(picture[pixelIndex(x, y)]);
        // Asks for a quarter of the square in red at first, and for a tenth once 2500 attempts
        // have failed: for a side of 20 that is 100 pixels, then 40.
        const int wanted = attempt < 2500 ? side * side / 4 : side * side / 10;
        if (reds < wanted || touchesPrint(picture, left, top, side, 3)) continue;
        Alteration alteration{picture, kPatternRegion, ""};
        // Just the red pixels go to ground; other colours inside the square stay.
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x)
                if (isRed(picture[pixelIndex(x, y)])) alteration.picture[pixelIndex(x, y)] = colour::kGround;
        alteration.what = "the pattern's " + std::to_string(reds) + " pixels in the " + std::to_string(side) + "-pixel square at (" +
                          std::to_string(left) + "," + std::to_string(top) + ") taken away";
        return alteration;
    }
    // Reached after 5000 random places have failed, which does not prove that no fitting square
    // exists.
    throw std::logic_error("no square of pattern to take away on this cheque");
}

} // namespace

std::optional<unsigned char> characterAt(const Framebuffer& picture, int row, int column) {
    // One byte a row with the leftmost pixel in the highest bit, the layout the comparison with
    // kFontGlyphs relies on.
    Glyph shown{};
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            if (picture[pixelIndex(cellLeft(column) + x, cellTop(row) + y)] == colour::kBlack) shown[y] |= std::uint8_t(0x80 >> x);
    if (shown == Glyph{}) return ' ';
    // The match must be exact, so one stray black pixel makes the cell unreadable. If two codes
    // share a glyph, the lower one is returned.
    for (int character = 33; character < 256; ++character)
        if (kFontGlyphs[character] == shown) return (unsigned char)character;
    return std::nullopt;
}

void redrawGlyph(Framebuffer& picture, int row, int column, unsigned char character) {
    const std::optional<unsigned char> old = characterAt(picture, row, column);
    // In a cell that shows no known glyph the space's glyph stands for the old one, so black
    // pixels that belong to neither it nor the new glyph are left alone.
    const Glyph& before = kFontGlyphs[old.value_or(' ')];
    const Glyph& after = kFontGlyphs[character];
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            const std::uint8_t bit = std::uint8_t(0x80 >> x);
            std::uint8_t& pixel = picture[pixelIndex(cellLeft(column) + x, cellTop(row) + y)];
            // The new glyph is tested first, so pixels common to both stay black. Pixels in
            // neither keep their pattern.
            if (after[y] & bit)
                pixel = colour::kBlack;
            else if (before[y] & bit)
                pixel = colour::kGround;
        }
}

void copyCell(Framebuffer& picture, int row, int fromColumn, int toColumn) {
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            picture[pixelIndex(cellLeft(toColumn) + x, cellTop(row) + y)] =
                picture[pixelIndex(cellLeft(fromColumn) + x, cellTop(row) + y)];
}

Framebuffer faceOverOtherPattern(const Framebuffer& face, const Framebuffer& pattern) {
    // Starting from the face keeps everything outside the cheque's area as it was.
    Framebuffer picture = face;
    for (int y = kChequeArea.top; y <= kChequeArea.bottom; ++y)
        for (int x = kChequeArea.left; x <= kChequeArea.right; ++x) {
            const std::size_t at = pixelIndex(x, y);
            if (face[at] == colour::kBlack || face[at] == colour::kLightGrey) continue;
            // Where the other cheque had its own print, its pattern left the ground.
            picture[at] = isRed(pattern[at]) ? pattern[at] : std::uint8_t(colour::kGround);
        }
    return picture;
}

const char* alterationName(AlterationKind kind) {
    switch (kind) {
    case AlterationKind::changedGlyph: return "a glyph changed";
    case AlterationKind::swappedLetters: return "two letters swapped";
    case AlterationKind::repaintedDigit: return "a digit repainted";
    case AlterationKind::patternSquareRemoved: return "a square of pattern taken away";
    case AlterationKind::otherPattern: return "another cheque's pattern";
    }
    // No default case above, so a compiler can warn when a new kind lacks a name; this line serves
    // values outside the enumeration.
    return "";
}

Alteration alter(const Framebuffer& picture, AlterationKind kind, std::uint64_t seed, const Framebuffer& otherCheque) {
    SeededRandom random(seed);
    switch (kind) {
    case AlterationKind::changedGlyph: return changedGlyph(picture, random);
    case AlterationKind::swappedLetters: return swappedLetters(picture, random);
    case AlterationKind::repaintedDigit: return repaintedDigit(picture, random);
    case AlterationKind::patternSquareRemoved: return patternSquareRemoved(picture, random);
    // Nothing is drawn from `random` here: the result depends on the two pictures and not on the
    // seed.
    case AlterationKind::otherPattern: return {faceOverOtherPattern(picture, otherCheque), kPatternRegion, "another cheque's pattern"};
    }
    throw std::logic_error("no such alteration");
}

} // namespace channel
