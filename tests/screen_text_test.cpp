/*
 * Checks how text reaches the picture: which pixels a character sets, where the cursor ends up and
 * when rows scroll. Text is placed with locate(), printed, then read back with readText() or
 * judged by the cursor. Cells are 8 pixels wide and 16 high, giving 80 columns and 30 rows counted
 * from 1. The last test sets no mode and finds its text on the device's terminal instead.
 */
#include "display/amount_format.h"
#include "display/font.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScreenText : public ::testing::Test, protected HeadlessScreen {
  protected:
    // The mode must be set before each test, since without one printed text goes to the terminal
    // and leaves no cells to read.
    void SetUp() override { screen.setMode(); }

    // Compares a one-character string read in the given colour; the cast keeps codes above 127,
    // such as 0x9C, as single bytes.
    bool cellShows(int row, int column, unsigned char character, int colour) const {
        return readText(screen, row, column, 1, colour) == std::string(1, char(character));
    }
};

TEST(Font, HasTheGlyphsThePrintedTextNeeds) {
    auto inked = [](unsigned char c) {
        int bits = 0;
        for (auto row : kFontGlyphs[c]) bits += __builtin_popcount(row);
        return bits;
    };
    EXPECT_EQ(inked(' '), 0);
    EXPECT_EQ(inked(0), 0);
    for (unsigned char c : std::string("AZaz09.-<>\x9C\xDB")) EXPECT_GT(inked(c), 0) << int(c);
    EXPECT_EQ(inked(0xDB), 8 * 16); // the full block
}

TEST_F(ScreenText, GlyphsGoInTheTextColourOnGroundWhateverTheViewport) {
    screen.fillBox(0, 0, 639, 479, 7);
    // A small viewport far from the text and a tiny window would clip or shift the letters if
    // printing went through either.
    screen.setViewport(300, 300, 310, 310);
    screen.setWindow(-1, -1, 1, 1);
    screen.setTextColour(9);
    screen.locate(3, 7);
    screen.printText("Ab\x9C");
    EXPECT_TRUE(cellShows(3, 7, 'A', 9));
    EXPECT_TRUE(cellShows(3, 8, 'b', 9));
    EXPECT_TRUE(cellShows(3, 9, 0x9C, 9));
    // Column 10 starts at x = 72 and row 3 at y = 32, so this pixel is just right of the last
    // glyph.
    EXPECT_EQ(screen.attributeAt(8 * 9, 32), 7); // the next cell is untouched
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 10);
}

TEST_F(ScreenText, LastColumnAndBottomRowAreUsable) {
    screen.locate(30, 80);
    screen.printText("Z");
    EXPECT_TRUE(cellShows(30, 80, 'Z', 15));
}

TEST_F(ScreenText, TextRunningPastColumn80GoesOnAtTheNextRow) {
    screen.locate(4, 79);
    screen.printText("xyz");
    EXPECT_TRUE(cellShows(4, 79, 'x', 15));
    EXPECT_TRUE(cellShows(4, 80, 'y', 15));
    EXPECT_TRUE(cellShows(5, 1, 'z', 15));
    EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST_F(ScreenText, ALineEndingInColumn80EndsTheLineOnce) {
    screen.locate(4, 71);
    screen.printLine("0123456789");
    // The tenth digit fills column 80 (71 + 9). A wrap followed by a separate line end would leave
    // the cursor in row 6.
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

struct LineEndCase {
    int row;
    int cursorRowAfter;
    bool scrolls;
};

class LineEnds : public ScreenText, public ::testing::WithParamInterface<LineEndCase> {};

// Rows 1-29 scroll up by one from row 29 or 30; row 30 itself never moves.
TEST_P(LineEnds, MoveTheCursorAndScrollRowsOneTo29) {
    LineEndCase c = GetParam();
    // The marks in rows 2, 29 and 30 show what moved: after a scroll the 2 is in row 1, the 9 in
    // row 28, and row 29 is blank.
    screen.locate(2, 1);
    screen.printText("2");
    screen.locate(29, 1);
    screen.printText("9");
    screen.locate(30, 1);
    screen.printText("0");
    screen.locate(c.row, 40);
    screen.printLine("");

    EXPECT_EQ(screen.cursorRow(), c.cursorRowAfter);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(cellShows(1, 1, '2', 15), c.scrolls);
    EXPECT_EQ(cellShows(2, 1, '2', 15), !c.scrolls);
    EXPECT_EQ(cellShows(28, 1, '9', 15), c.scrolls);
    EXPECT_EQ(cellShows(29, 1, ' ', 15), c.scrolls);
    EXPECT_TRUE(cellShows(30, 1, '0', 15));
}

INSTANTIATE_TEST_SUITE_P(Rows, LineEnds,
                         ::testing::Values(LineEndCase{1, 2, false}, LineEndCase{28, 29, false},
                                           LineEndCase{29, 29, true}, LineEndCase{30, 29, true}),
                         [](const auto& info) {
                             return "FromRow" + std::to_string(info.param.row);
                         });

TEST_F(ScreenText, PrintAmountPrintsTheFieldAndEndsTheLine) {
    screen.locate(20, 63);
    screen.printAmount(23.11999999731779);
    std::string field = formatAmount(23.11999999731779);
    ASSERT_EQ(field, "    23.12");
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(cellShows(20, 63 + i, field[i], 15)) << i;
    EXPECT_EQ(screen.cursorRow(), 21);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(TextMode, PrintingBeforeAModeIsSetGoesToTheTerminal) {
    HeadlessScreen s;
    s.screen.clear();
    s.screen.printLine("Monitor \x9C");
    EXPECT_EQ(s.device.terminalOut, "Monitor \u00A3\n");
    EXPECT_EQ(s.screen.picture().version, 0u); // nothing drawn

}

} // namespace
