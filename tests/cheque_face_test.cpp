/*
 * Draws cheques on a headless screen and reads back their pixels and text cells. chequeOf builds
 * the details straight from the tables, with no random draws, and the fixture's draw sets the
 * pattern window and then draws the face. The tests check the ruled lines, the position and
 * attribute of the printed text, and that drawing again restores the face without touching the
 * screen around it. The date conversion is tested on its own, without a screen.
 */
#include "app/start_up.h"
#include "cheque/cheque_face.h"
#include "cheque/cheque_tables.h"
#include "pattern/pattern_range.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Pounds row p and pence row q, both counted from 1 as on the cheque's tables.
ChequeDetails chequeOf(int payeeRow, int poundsRow, int penceRow) {
    // Rows must be 1 to 12, as they are used less one to index the tables. The payee table holds
    // names without their ending, so " Limited" is added here.
    ChequeDetails d;
    d.validationCode = 1;
    d.payeeChoice = single(payeeRow);
    d.payeeName = std::string(payeeTable[payeeRow - 1]) + " Limited";
    d.poundsChoice = single(poundsRow);
    d.amount = poundsTable[poundsRow - 1].value + penceTable[penceRow - 1].value;
    d.amountWords = poundsTable[poundsRow - 1].words;
    d.penceChoice = single(penceRow);
    d.penceWords = penceTable[penceRow - 1].words;
    return d;
}

class ChequeFace : public ::testing::Test, protected HeadlessScreen {
  protected:
    // Runs before each test, so a test starts from a freshly started screen, and params has been
    // through startUp before draw hands it to setPatternWindow.
    void SetUp() override { startUp(screen, params); }

    void draw(const ChequeDetails& details) {
        setPatternWindow(screen, details, params);
        drawChequeFace(screen, details);
    }

    PatternParams params;
};

TEST(ChequeDate, IsDayMonthAndTheFullYear) {
    struct Case {
        const char* today;
        const char* printed;
    };
    // The input is month first. 03-07-1995 shows that the two parts are swapped even where either
    // could be the month, and that leading zeros stay.
    for (Case c : {Case{"12-24-2026", "24 - 12 - 2026"}, Case{"03-07-1995", "07 - 03 - 1995"},
                   Case{"01-31-2000", "31 - 01 - 2000"}, Case{"12-21-2024", "21 - 12 - 2024"}}) {
        EXPECT_EQ(chequeDateText(c.today), c.printed);
    }
}

TEST_F(ChequeFace, RulesAndTheFiguresBoxLieOnTheirPixels) {
    draw(chequeOf(4, 1, 1));
    struct Rule {
        int x1, y1, x2, y2;
    };
    for (Rule r : {Rule{50, 260, 600, 260}, Rule{50, 290, 460, 290}, Rule{50, 320, 460, 320},
                   Rule{480, 230, 600, 230}, Rule{480, 290, 600, 290}, Rule{480, 320, 600, 320},
                   Rule{480, 290, 480, 320}, Rule{600, 290, 600, 320}}) {
        // Both ends are included, so the same loops walk a horizontal rule, where y1 equals y2,
        // and an upright one, where x1 equals x2. The last two rules are the box's sides.
        for (int y = r.y1; y <= r.y2; ++y) {
            for (int x = r.x1; x <= r.x2; ++x)
                EXPECT_EQ(screen.attributeAt(x, y), 9) << x << "," << y;
        }
    }
    // and end where they should
    EXPECT_EQ(screen.attributeAt(49, 260), 0);
    EXPECT_EQ(screen.attributeAt(601, 260), 0);
    EXPECT_EQ(screen.attributeAt(461, 290), 0);
    EXPECT_EQ(screen.attributeAt(479, 230), 0);
    EXPECT_EQ(screen.attributeAt(540, 305), 0); // inside the box, between the figures' rows
}

TEST_F(ChequeFace, PrintsTheFormInLightGreyAndTheChequeInBlack) {
    // Set before drawing, because the face takes its printed date from the device's clock.
    device.clock = {2026, 12, 24, 0};
    // Pounds row 8 has the longest words in its table, 52 characters, which fill columns 7 to 58.
    draw(chequeOf(8, 8, 9));
    EXPECT_EQ(readText(screen, 14, 7, 12, 9), "The Bank PLC");
    EXPECT_EQ(readText(screen, 16, 7, 5, 9), "Payee");
    EXPECT_EQ(readText(screen, 22, 62, 14, 9), "T. Vorin Quade");
    EXPECT_EQ(readText(screen, 23, 62, 12, 9), "Hollis Wrade");
    EXPECT_EQ(readText(screen, 24, 7, 42, 9), "0601090        16 16 14          123141245");
    EXPECT_EQ(readText(screen, 14, 62, 14, 8), "24 - 12 - 2026");
    // Only 20 cells are read, which is why the name stops at "Limit".
    EXPECT_EQ(readText(screen, 16, 30, 20, 8), "Swinging Wings Limit");
    EXPECT_EQ(readText(screen, 18, 7, 52, 8),
              "Nine Thousand, Three Hundred and Twenty Three Pounds");
    EXPECT_EQ(readText(screen, 20, 7, 21, 8), "and Eighty Four Pence");
    // \x9C is the pound sign in code page 437. The amount is held as 9323.839999973774 and printed
    // to two decimals.
    EXPECT_EQ(readText(screen, 20, 62, 10, 8), "\x9C  9323.84");
}

TEST_F(ChequeFace, FiguresKeepTheirPointInColumn69) {
    // Ten cells from column 62 put the point, the eighth character, in column 69 for both amounts.
    // The second cheque is drawn over the first, so its longer figures must replace the padding.
    draw(chequeOf(1, 7, 10));
    EXPECT_EQ(readText(screen, 20, 62, 10, 8), "\x9C    23.12");
    draw(chequeOf(1, 1, 1));
    EXPECT_EQ(readText(screen, 20, 62, 10, 8), "\x9C  1054.67");
}

TEST_F(ChequeFace, TheLongestPayeeEndsInColumn54) {
    draw(chequeOf(1, 1, 1));
    // The name has 25 characters and so fills columns 30 to 54; the cell after it must be blank.
    EXPECT_EQ(readText(screen, 16, 30, 25, 8), "Widgets Unlimited Limited");
    EXPECT_EQ(readText(screen, 16, 55, 1, 8), " ");
}

TEST_F(ChequeFace, RedrawingGivesTheSamePixelsAndTouchesNothingOutsideTheChequeArea) {
    // Taken after start-up and before the first draw, so it covers both draws and the box filled
    // between them.
    auto before = pixelsOutsideTheChequeArea(screen);
    ChequeDetails details = chequeOf(12, 4, 11);
    draw(details);
    Framebuffer first = screen.pixels();
    // The corners are given in pixels and converted, since fillBox takes logical coordinates. Any
    // pixel of colour 5 that the second draw failed to cover would show up in the comparison with
    // the first picture.
    screen.fillBox(screen.toLogicalX(100), screen.toLogicalY(200), screen.toLogicalX(500),
                   screen.toLogicalY(380), 5); // what a pattern leaves behind
    draw(details);
    EXPECT_EQ(screen.pixels(), first);
    EXPECT_EQ(pixelsOutsideTheChequeArea(screen), before);
}

} // namespace
