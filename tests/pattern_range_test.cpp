/*
 * Checks the sweep range worked out from a cheque's code and amount, the passes that range takes,
 * and the pixels on which logical points land. Details built from table rows go through
 * derivePatternRange for the start and end, then through setPatternWindow for the window and
 * iterations, and the sweep or a plotted point shows the outcome. The fixture's tests work through
 * one screen, one set of parameters and one state, so a call can depend on what an earlier one
 * left there. Expected reals are compared exactly, so a change of precision or of the order of
 * arithmetic makes a test fail.
 */
#include "cheque/cheque_tables.h"
#include "devices/headless/headless_device.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>

namespace {

// Rows count from 1, as in the tables' own numbering, so each is lowered by one to index its
// array; row 0 would read before the start.
ChequeDetails cheque(single code, int poundsRow, int penceRow, int payeeRow = 1) {
    ChequeDetails details;
    details.validationCode = code;
    details.payeeName = std::string(payeeTable[payeeRow - 1]) + " Limited";
    details.amount = poundsTable[poundsRow - 1].value + penceTable[penceRow - 1].value;
    return details;
}

// A graphics screen on the headless device, with the cheque's window set up.
class PatternRangeTest : public ::testing::Test {
  protected:
    void SetUp() override { screen.setMode(); }

    // Passes the sweep makes for these details, counted by drawing with no iterations.
    long passesFor(const ChequeDetails& details) {
        derivePatternRange(details, params);
        setPatternWindow(screen, details, params);
        // This has to follow setPatternWindow, which writes the payee's iterations into params and
        // would overwrite an earlier zero. The zero stays in params after the call.
        params.iterations = 0;
        PatternSweep sweep;
        sweep.begin(screen, params);
        long passes = 0;
        for (; !sweep.finished(); ++passes) sweep.drawPass(screen, params, state);
        return passes;
    }

    struct Pixel {
        int x, y;
        bool operator==(const Pixel&) const = default;
    };

    // Where the screen puts a logical point under the current viewport.
    Pixel pixelOf(single x, single y) {
        // Colour 15 serves as a marker: the search takes the first such pixel, so no other pixel
        // on the screen may hold it. A point that draws nothing gives {-1, -1}. The marker is
        // painted over with 0 afterwards, ready for the next call.
        screen.plot(x, y, 15);
        const Framebuffer& pixels = screen.pixels();
        auto at = std::find(pixels.begin(), pixels.end(), 15);
        if (at == pixels.end()) return {-1, -1};
        int index = static_cast<int>(at - pixels.begin());
        Pixel p{index % kScreenWidth, index / kScreenWidth};
        screen.plot(x, y, 0);
        return p;
    }

    // The device is declared before the screen because members are initialised in order of
    // declaration and the screen is built from it.
    HeadlessDevice device;
    Screen screen{device};
    PatternParams params = fixedPatternParams();
    PatternState state;
};

struct RangeCase {
    single code;
    int poundsRow, penceRow;
    double start, end;
    long passes;
};

// 123.45, 9323.67, the shortest sweep (23.12) and the longest (7453.84).
const RangeCase kRangeCases[] = {
    {1, 5, 4, -0.22999999999999998, 0.44999998807907104, 851},
    {99, 8, 1, -0.9417171717171717, 0.6700000166893005, 2015},
    {96, 7, 10, -0.002395833333333333, 0.11999999731779099, 153},
    {75, 4, 9, -0.9937333333333334, 0.8399999737739563, 2293},
};

TEST_F(PatternRangeTest, StartEndAndPassesOfKnownCheques) {
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", pounds row " << c.poundsRow);
        ChequeDetails details = cheque(c.code, c.poundsRow, c.penceRow);
        derivePatternRange(details, params);
        // For 9323.67 with code 99, 93.23 / 99 is 0.94171717..., and the start is minus that. The
        // end is the pence held as a single, so 0.67 appears as 0.6700000166893005.
        EXPECT_EQ(params.start, c.start);
        EXPECT_EQ(params.end, c.end);
        EXPECT_EQ(passesFor(details), c.passes);
    }
}

TEST_F(PatternRangeTest, LargeQuotientKeepsTheDigitsTheDoubleHolds) {
    // Here 93.23 / 1 keeps only its fraction. The whole part 93 uses up leading bits of the
    // double, so what remains is 0.23000000000000398 and not the double nearest 0.23.
    derivePatternRange(cheque(1, 8, 2), params);
    EXPECT_EQ(params.start, -0.23000000000000398);
    EXPECT_EQ(params.end, 0.2199999988079071);
}

TEST_F(PatternRangeTest, TheSingleStepIsWhatGivesTheExtraPass) {
    // With the step as a double, 850 additions take -0.23 to about 0.45, past the end of
    // 0.449999988, so that value is dropped. The single nearest 0.0008 is slightly smaller and
    // reaches only 0.449999983, which still counts as pass 851.
    params.step = 0.0008;
    EXPECT_EQ(passesFor(cheque(1, 5, 4)), 850);
}

TEST_F(PatternRangeTest, SweepValuesEachAddTheStepToThePreviousOne) {
    derivePatternRange(cheque(1, 5, 4), params);
    std::vector<double> values;
    forEachSweepValue(params, [&values](double a) { values.push_back(a); });
    ASSERT_EQ(values.size(), 851u);
    EXPECT_EQ(values[0], -0.22999999999999998);
    EXPECT_EQ(values[1], -0.22920000002020968);
    EXPECT_EQ(values.back(), 0.44999998282175513);
}

// Every cheque the tables can make, the repeated rows counted as often as they appear.
TEST_F(PatternRangeTest, SweepAveragesAbout850PassesOverAllCheques) {
    // The fewest starts far above any count expected here and the most at 0, so the first cheque
    // replaces both.
    long cheques = 0, passes = 0, fewest = 1L << 30, most = 0;
    for (int code = 1; code <= 99; ++code) {
        for (int pounds = 1; pounds <= kTableRows; ++pounds) {
            for (int pence = 1; pence <= kTableRows; ++pence) {
                derivePatternRange(cheque(single(code), pounds, pence), params);
                long count = 0;
                forEachSweepValue(params, [&count](double) { ++count; });
                ++cheques;
                passes += count;
                fewest = std::min(fewest, count);
                most = std::max(most, count);
            }
        }
    }
    double average = double(passes) / double(cheques);
    std::cout << "passes over " << cheques << " cheques: " << passes << ", average "
              << std::setprecision(17) << average << "\n";
    EXPECT_EQ(std::nearbyint(average), 850);
    EXPECT_EQ(fewest, 153);
    EXPECT_EQ(most, 2293);
}

struct IterationsCase {
    int payeeRow;
    single iterations;
};

TEST_F(PatternRangeTest, IterationsComeFromThePayeesFirstLetter) {
    const IterationsCase cases[] = {{1, 30}, {2, 11}, {3, 27}, {4, 26},  {5, 19}, {6, 9},
                                    {7, 11}, {8, 26}, {9, 19}, {10, 22}, {11, 9}, {12, 26}};
    for (const IterationsCase& c : cases) {
        // Code, pounds and pence stay fixed, so only the payee can change the iterations.
        setPatternWindow(screen, cheque(1, 1, 1, c.payeeRow), params);
        EXPECT_EQ(params.iterations, c.iterations) << "payee row " << c.payeeRow;
    }
}

TEST_F(PatternRangeTest, WindowCoversTheWholeScreenWhateverViewportWasSet) {
    // A smaller viewport is set first, so the corners come out right only if setPatternWindow
    // replaces it.
    screen.setViewport(28, 186, 611, 398);
    setPatternWindow(screen, cheque(1, 1, 1), params);
    EXPECT_EQ(pixelOf(-1.2f, -0.8f), (Pixel{0, 0}));
    EXPECT_EQ(pixelOf(1.2f, 0.8f), (Pixel{639, 479}));
    EXPECT_EQ(pixelOf(-1.2f, 0.8f), (Pixel{0, 479})); // y grows downward
    EXPECT_EQ(screen.pointColour(-1.2f, -0.8f), 0);
}

// The cheque-area viewport drawPattern leaves behind, mapped with the window of the cheque.
class ChequeAreaMapping : public PatternRangeTest {
  protected:
    void SetUp() override {
        PatternRangeTest::SetUp();
        setPatternWindow(screen, cheque(1, 1, 1), params);
        // An empty range keeps the sweep minimal, as only the viewport left by drawPattern matters
        // here.
        params.start = params.end = 0;
        drawPattern(screen, params, state);
    }
};

TEST_F(ChequeAreaMapping, CornersAndUnitPointsLandOnTheirPixels) {
    EXPECT_EQ(pixelOf(-1.2f, -0.8f), (Pixel{28, 186}));
    EXPECT_EQ(pixelOf(1.2f, 0.8f), (Pixel{611, 398}));
    EXPECT_EQ(pixelOf(-1.0f, 0.8f), (Pixel{77, 398}));
    EXPECT_EQ(pixelOf(1.0f, -0.8f), (Pixel{562, 186}));
}

// Just either side of every half-pixel boundary the rounding decides, so only the exact
// scale factors (pixel steps per logical unit, held as doubles) put every point right.
TEST_F(ChequeAreaMapping, ColumnsAndRowsFollowTheDoubleScaleFactors) {
    // The viewport spans 583 column steps and 212 row steps, over a window about 2.4 by 1.6: 583 /
    // 2.4 is near 242.917 and 212 / 1.6 is 132.5. The small differences come from 1.2 and 0.8
    // being held as singles.
    const extended scaleX = 242.91665701402596, scaleY = 132.49999802559617;
    auto column = [&](single x) {
        return 28 + int(double(roundHalfEven((extended(x) - extended(params.windowX1)) * scaleX)));
    };
    auto row = [&](single y) {
        return 186 + int(double(roundHalfEven((extended(y) - extended(params.windowY1)) * scaleY)));
    };
    for (int c = 0; c < 583; ++c) {
        // The boundary is rounded to a single and may fall on either side of the true half, so its
        // two neighbours are tried as well. The nextafter targets lie outside the window, which
        // keeps each step in the intended direction.
        auto boundary = static_cast<single>(params.windowX1 + (c + 0.5) / double(scaleX));
        for (single x :
             {std::nextafter(boundary, -2.0f), boundary, std::nextafter(boundary, 2.0f)}) {
            ASSERT_EQ(pixelOf(x, 0.0f).x, column(x)) << "x = " << std::setprecision(9) << x;
        }
    }
    for (int r = 0; r < 212; ++r) {
        auto boundary = static_cast<single>(params.windowY1 + (r + 0.5) / double(scaleY));
        for (single y :
             {std::nextafter(boundary, -1.0f), boundary, std::nextafter(boundary, 1.0f)}) {
            ASSERT_EQ(pixelOf(0.0f, y).y, row(y)) << "y = " << std::setprecision(9) << y;
        }
    }
}

} // namespace
