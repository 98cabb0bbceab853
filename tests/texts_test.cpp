/*
 * Checks the program's information texts and contact screen by reading pixels back from a headless
 * screen. The fixture runs start-up before each test; the tests then print or show a text and
 * compare it by glyph and colour, or compare pixels inside and outside the cheque area. The
 * contact screen takes two calls, one that draws it and one that acts on a key, so tests can look
 * at the screen in between.
 */
#include "app/start_up.h"
#include "app/texts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Texts : public ::testing::Test, protected HeadlessScreen {
  protected:
    void SetUp() override { startUp(screen, params); }

    PatternParams params;
    std::string key;
};

TEST_F(Texts, InformationTextsLandInTheirPanelsAndReprintUnchanged) {
    Framebuffer frame = screen.pixels();
    printInformationTexts(screen);
    // readText gives '?' for a cell whose pixels don't match a glyph in the given colour on
    // attribute 0, so these comparisons check the colour too.
    EXPECT_EQ(readText(screen, 3, 7, 40, 8), "PLIX Vireths - Fingerprinting cheques - ");
    EXPECT_EQ(readText(screen, 5, 7, 64, 8),
              "The details from the cheque are used to form the Vireth pattern.");
    EXPECT_EQ(readText(screen, 11, 7, 62, 8),
              "correct validation codes for that customer and cheque details.");
    EXPECT_EQ(readText(screen, 27, 7, 65, 8),
              "The PLIX Process has been slowed down for demonstration purposes.");
    EXPECT_EQ(readText(screen, 28, 7, 67, 8),
              "<Esc> - Exit. <Return> - Another cheque. <Space> - Contact Details.");

    // Nothing but the texts' cells changed, and every text stays inside its panel.
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (screen.attributeAt(x, y) == frame[y * kScreenWidth + x]) continue;
            // Text column 7 starts at x = 8 * 6 = 48. The y ranges below are text rows 3, 5 to 11,
            // and 27 to 28, at 16 pixels a row.
            EXPECT_TRUE(x >= 48 && x < 613) << x << "," << y;
            EXPECT_TRUE((y >= 32 && y < 48) || (y >= 64 && y < 176) || (y >= 416 && y < 448))
                << x << "," << y;
        }
    }
    Framebuffer once = screen.pixels();
    printInformationTexts(screen);
    EXPECT_EQ(screen.pixels(), once);
}

TEST_F(Texts, TheContactScreenDrawsOnlyInTheChequeAreaAndWaitsForAKey) {
    printInformationTexts(screen);
    screen.setViewport(28, 186, 611, 398);
    auto before = pixelsOutsideTheChequeArea(screen);
    screen.handKey("\r"); // already waiting: the screen is drawn in full before it is read

    showContactScreen(screen);
    // Read before the key is answered, because answering blanks the cheque area, as the loop at
    // the end checks.
    std::string shownBeforeTheKey =
        readText(screen, 14, 7, 64, 15) + "|" + readText(screen, 16, 7, 47, 8);
    EXPECT_EQ(pixelsOutsideTheChequeArea(screen), before);
    answerContactScreen(screen, screen.pollKey());

    EXPECT_EQ(shownBeforeTheKey, "For further information on the Vireth Fractals and PLIX Services|"
                                 "Contact T. Vorin Quade BSc or Hollis Wrade at:-");
    EXPECT_FALSE(screen.endStatus());
    EXPECT_EQ(pixelsOutsideTheChequeArea(screen), before);
    for (int y = 186; y <= 398; ++y) {
        for (int x = 28; x <= 611; ++x) ASSERT_EQ(screen.attributeAt(x, y), 0) << x << "," << y;
    }
}

TEST_F(Texts, TheContactScreenEndsTheProgramOnlyForEsc) {
    struct Case {
        std::string key;
        std::optional<int> status;
    };
    // The last key is two characters starting with a NUL; the explicit length keeps the string
    // from ending there.
    for (const Case& c : {Case{"\x1b", 0}, Case{" ", std::nullopt}, Case{"q", std::nullopt},
                          Case{std::string("\0;", 2), std::nullopt}}) {
        // A new screen for each key, so that the end status Esc leaves cannot carry over into the
        // next case.
        HeadlessScreen fresh;
        fresh.screen.setMode();
        showContactScreen(fresh.screen);
        // A refused call would come back as status 1, which matches none of the cases and so fails
        // the test.
        EXPECT_EQ(endStatusOf(fresh.screen, [&] { answerContactScreen(fresh.screen, c.key); }), c.status);
        // A point inside the cheque area: the text is cleared whether or not the key ends the
        // program.
        EXPECT_EQ(fresh.screen.attributeAt(320, 290), 0);
    }
}

TEST_F(Texts, TheContactScreenTellsItsTextAsItIsShown) {
    // value_or turns missing news into a plain text mismatch instead of an exception.
    showContactScreen(screen);
    // Every row as printed, top to bottom, a line each.
    EXPECT_EQ(screen.takeNews().contactScreen.value_or("(none)"),
              "For further information on the Vireth Fractals and PLIX Services\n"
              "Contact T. Vorin Quade BSc or Hollis Wrade at:-\n"
              "PLIX Services, 7 Nowhere Yard, Imaginary Lane, Fictonbury,\n"
              "England  QQ0 0QQ     Telephone 01632 960412\n"
              "The Vireth designs produced by this program are the property of PLIX\n"
              "Services and may not be reproduced, in whole or in part, without\n"
              "the written permission of the holders. All rights reserved.\n"
              "Hollis Wrade, ExampleNet account 100-0412, plix@example.com\n");
}

TEST_F(Texts, ContactTextsStayInsideThePanel) {
    std::vector<int> columnsUsed;
    showContactScreen(screen);
    for (int x = 28; x <= 611; ++x) {
        for (int y = 186; y <= 398; ++y) {
            if (screen.attributeAt(x, y) != 0) {
                // One lit pixel is enough, so each column is listed once and in rising order;
                // front and back are then the leftmost and rightmost columns used.
                columnsUsed.push_back(x);
                break;
            }
        }
    }
    // Has to stop the test here, since front and back of an empty vector are undefined.
    ASSERT_FALSE(columnsUsed.empty());
    EXPECT_GE(columnsUsed.front(), 48);
    EXPECT_LT(columnsUsed.back(), 613);
}

} // namespace
