/*
 * Checks what Screen offers besides drawing: random numbers, date and time, key polling and the
 * ways a program ends. Each test builds its own headless screen, sets the device's clock or hands
 * in a key where needed, and reads the result from the screen or from what the device took as
 * terminal output. Calls expected to end the program run inside endStatusOf, which gives the
 * status they end with. A refused call gives 1 and a two-line report, while endProgram gives 0 and
 * reports nothing.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Random, FollowsTheGeneratorFromItsStartingState) {
    HeadlessScreen s;
    EXPECT_EQ(s.screen.randomState(), 327680u);
    // Each value is the new 24-bit state over 2 to the 24th: the first draw moves the state from
    // 327680 to 11837123, which is 0xB49EC3.
    EXPECT_EQ(s.screen.random(), 11837123.0f / 16777216.0f);
    EXPECT_EQ(s.screen.random(), 8949370.0f / 16777216.0f);
    EXPECT_EQ(s.screen.random(), 9722709.0f / 16777216.0f);
}

TEST(Random, VisitsEvery24BitValueOnceAndStaysBelowOne) {
    HeadlessScreen s;
    std::uint32_t first = s.screen.randomState();
    single largest = 0;
    std::uint32_t period = 0;
    do {
        largest = std::max(largest, s.screen.random());
        ++period;
    } while (s.screen.randomState() != first && period <= (1u << 24));
    EXPECT_EQ(period, 1u << 24);
    // A single holds 24 significant bits, so even the largest state divides exactly and is not
    // rounded up to 1.
    EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
}

// The expected states come from the top 32 bits of the seed as a double, its two 16-bit halves
// combined by exclusive or and placed above the low byte. 43200.0 begins 0x40E51800, and 0x40E5
// xor 0x1800 is 0x58E5. The low byte stays as it was: 00 from the starting state, C3 after one
// draw. Seeding therefore depends on what was drawn before it.
TEST(Random, SeedingMixesTheTopBitsOfTheSeedAndKeepsTheLowByte) {
    struct Case {
        double seed;
        bool drawFirst;
        std::uint32_t state;
    };
    for (Case c : {Case{43200.0, false, 0x58E500}, Case{45296.78125, false, 0x5EFF00},
                   Case{43200.0, true, 0x58E5C3}, Case{0.0, true, 0xC3}}) {
        HeadlessScreen s;
        if (c.drawFirst) s.screen.random(); // leaves 0xB49EC3
        s.screen.seedRandom(c.seed);
        EXPECT_EQ(s.screen.randomState(), c.state) << c.seed;
    }
}

TEST(Clock, DateIsMonthDayYearAndTimeIsInHundredths) {
    HeadlessScreen s;
    // 4529678 hundredths are 12:34:56.78, or 45296.78 seconds. The clock holds the year first,
    // while today() puts the month first and pads with zeros.
    s.device.clock = {1995, 3, 7, 4529678};
    EXPECT_EQ(s.screen.today(), "03-07-1995");
    EXPECT_EQ(s.screen.secondsSinceMidnight(), 45296.78f);
    // The last hundredth of a day, which must not round up to 86400.
    s.device.clock = {2026, 12, 24, 8639999};
    EXPECT_EQ(s.screen.today(), "12-24-2026");
    EXPECT_EQ(s.screen.secondsSinceMidnight(), 86399.99f);
}

// A poll never waits: it gives the key handed in, once, whatever key it is.
TEST(Keys, APollGivesTheKeyHandedInOnceAndNeverWaits) {
    HeadlessScreen s;
    s.screen.setMode();
    EXPECT_EQ(s.screen.pollKey(), "");
    // The length 2 is needed for the second key: built from the literal alone, the string would
    // end at its zero character and be empty.
    for (const std::string& key : {std::string("\x1b"), std::string("\0G", 2), std::string(" ")}) {
        s.screen.handKey(key);
        std::string polled = s.screen.pollKey();
        EXPECT_EQ(polled, key);
        EXPECT_EQ(s.screen.pollKey(), "");
        if (key.size() == 2) { // Home: a zero character, then its code
            EXPECT_EQ(polled[0], '\0');
            EXPECT_EQ(polled[1], 71);
        }
    }
}

TEST(Keys, APollChangesNothingAHostWouldShow) {
    HeadlessScreen s;
    s.screen.setMode();
    std::uint64_t version = s.screen.picture().version;
    s.screen.plot(1, 1, 3);
    s.screen.pollKey();
    s.screen.pollKey();
    // The one step is the plot's; the two polls add nothing, so a program that polls in a loop
    // gives a host no new picture to show.
    EXPECT_EQ(s.screen.picture().version, version + 1);
}

TEST(Ending, EndProgramEndsWithZeroAndNoPrompt) {
    HeadlessScreen s;
    s.screen.setMode();
    EXPECT_EQ(endStatusOf(s.screen, [&] { s.screen.endProgram(); }), 0);
    EXPECT_EQ(s.device.terminalErr, "");
}

// Every refused call ends the program with the report and status 1 (the wait for a key
// that comes between is the program's: see program_test.cpp).
struct FailureCase {
    // The call is a plain function pointer, so the lambdas in the table cannot capture anything
    // and get the screen as their argument.
    const char* name;
    bool setModeFirst;
    void (*call)(Screen&);
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, EndWithTheReportAndStatusOne) {
    HeadlessScreen s;
    if (GetParam().setModeFirst) s.screen.setMode();
    EXPECT_EQ(endStatusOf(s.screen, [&] { GetParam().call(s.screen); }), 1);
    EXPECT_EQ(s.device.terminalErr, "Illegal function call\nHit any key to return to system\n");
}

// Most cases lie just past a limit: 30 rows and 80 columns of text, attributes 0 to 15, palette
// levels 0 to 63, and a viewport within columns 0 to 639 and rows 0 to 479. A window with two
// equal xs or ys has no extent to stretch over the viewport. The last case leaves the mode unset,
// so its otherwise valid plot is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Calls, Failures,
    ::testing::Values(
        FailureCase{"RowZero", true, [](Screen& s) { s.locate(0, 1); }},
        FailureCase{"Row31", true, [](Screen& s) { s.locate(31, 1); }},
        FailureCase{"ColumnZero", true, [](Screen& s) { s.locate(1, 0); }},
        FailureCase{"Column81", true, [](Screen& s) { s.locate(1, 81); }},
        FailureCase{"TextColour16", true, [](Screen& s) { s.setTextColour(16); }},
        FailureCase{"TextColourNegative", true, [](Screen& s) { s.setTextColour(-1); }},
        FailureCase{"PaletteAttribute16", true, [](Screen& s) { s.setPalette(16, 0, 0, 0); }},
        FailureCase{"PaletteLevel64", true, [](Screen& s) { s.setPalette(0, 0, 64, 0); }},
        FailureCase{"PaletteLevelNegative", true, [](Screen& s) { s.setPalette(0, 0, 0, -1); }},
        FailureCase{"ViewportPastTheRight", true, [](Screen& s) { s.setViewport(0, 0, 640, 479); }},
        FailureCase{"ViewportAboveTheTop", true, [](Screen& s) { s.setViewport(0, -1, 10, 10); }},
        FailureCase{"WindowWithEqualXs", true, [](Screen& s) { s.setWindow(1, 0, 1, 1); }},
        FailureCase{"WindowWithEqualYs", true, [](Screen& s) { s.setWindow(0, 2, 1, 2); }},
        FailureCase{"LineColour16", true, [](Screen& s) { s.drawLine(0, 0, 1, 1, 16); }},
        FailureCase{"BoxColour16", true, [](Screen& s) { s.drawBox(0, 0, 1, 1, 16); }},
        FailureCase{"FillColourNegative", true, [](Screen& s) { s.fillBox(0, 0, 1, 1, -1); }},
        FailureCase{"PlotColour16", true, [](Screen& s) { s.plot(0, 0, 16); }},
        FailureCase{"PointPastTheCoordinateRange", true, [](Screen& s) { s.plot(1e9f, 0, 1); }},
        FailureCase{"DrawingBeforeAModeIsSet", false, [](Screen& s) { s.plot(0, 0, 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Failures, AModeTheDisplayCannotGiveIsRefused) {
    HeadlessScreen s;
    s.device.displayOpens = false;
    EXPECT_EQ(endStatusOf(s.screen, [&] { s.screen.setMode(); }), 1);
    // The refused mode must not count as set, yet the report still reaches the terminal.
    EXPECT_FALSE(s.screen.inGraphicsMode());
    EXPECT_EQ(s.device.terminalErr, "Illegal function call\nHit any key to return to system\n");
}

TEST(Failures, TheReportIsAlsoShownOnTheScreen) {
    HeadlessScreen s;
    s.screen.setMode();
    // Leaves the cursor in the middle of row 10, so the report has to start on a new row rather
    // than follow the text.
    s.screen.locate(10, 30);
    s.screen.printText("abc");
    EXPECT_EQ(endStatusOf(s.screen, [&] { s.screen.setTextColour(99); }), 1);
    int inkedRow11 = 0, inkedRow12 = 0;
    for (int y = 0; y < 16; ++y) {
        // The prompt is 31 characters of 8 pixels each. Text rows are 16 pixels high, so row 11
        // starts at y = 160 and row 12 at 176. Both were blank before the refusal, and 15 is the
        // white that setMode gives to text.
        for (int x = 0; x < 8 * 31; ++x) {
            inkedRow11 += s.screen.attributeAt(x, 160 + y) == 15;
            inkedRow12 += s.screen.attributeAt(x, 176 + y) == 15;
        }
    }
    EXPECT_GT(inkedRow11, 0); // "Illegal function call" on the next row
    EXPECT_GT(inkedRow12, 0); // then the prompt
}

} // namespace
