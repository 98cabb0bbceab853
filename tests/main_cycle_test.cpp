/*
 * Runs the program's main cycle on a headless screen with scripted keys and checks what it leaves
 * behind: patterns drawn, keys taken, pixels, random state and the pattern's x. Most tests go
 * through CycleRun, which feeds the keys and counts a beep for each finished pattern. Two tests
 * compare a run with a second one, made from other keys or by calling the drawing steps directly,
 * and these must start from the same clock. The last steps the cycle itself, one call at a time.
 */
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "cheque/cheque_face.h"
#include "cheque/cheque_tables.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kEsc = "\x1b", kReturn = "\r", kSpace = " ";
// These keys are two characters starting with a zero, so the length is given: without it the
// string would end at the zero and be empty.
const std::string kF1("\0;", 2), kUp("\0H", 2);

// The program from start-up on, with typed-ahead keys, until it ends.
class MainCycleTest : public ::testing::Test, protected CycleRun {
  protected:
    // The time is in hundredths of a second: 12 hours of 360000, 34 minutes of 6000 and 5678 more
    // make 12:34:56.78.
    void SetUp() override { device.clock = {2026, 12, 24, 12 * 360000 + 34 * 6000 + 5678}; }

    // True when each pixel of the cheque's rectangle, its edges included, has attribute 0.
    bool chequeAreaIsGround() const {
        for (int y = 186; y <= 398; ++y) {
            for (int x = 28; x <= 611; ++x) {
                if (screen.attributeAt(x, y) != 0) return false;
            }
        }
        return true;
    }
};

// The keys typed ahead and the number of patterns, counted by their beeps, that the run must
// finish before it ends.
struct KeyScript {
    const char* name;
    std::vector<std::string> keys;
    int patterns;
};

class KeyScripts : public MainCycleTest, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(KeyScripts, EndAfterTheExpectedPatternsWithTheChequeAreaCleared) {
    EXPECT_EQ(run(GetParam().keys), 0);
    EXPECT_EQ(beeps, GetParam().patterns);
    EXPECT_TRUE(chequeAreaIsGround());
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(readText(screen, 28, 7, 5, 8), "<Esc>"); // the key help is still there
}

// The first pattern needs no key. Space leads to the contact screen, which takes the next key: Esc
// there ends the program, and others bring a new cheque. So Space, F1, Space, z, Esc gives 1 + 1 +
// 1 = 3 patterns.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyScripts,
    ::testing::Values(KeyScript{"Esc", {kEsc}, 1}, KeyScript{"Return", {kReturn, kEsc}, 2},
                      KeyScript{"Letter", {"a", kEsc}, 2}, KeyScript{"Digit", {"7", kEsc}, 2},
                      KeyScript{"FunctionKey", {kF1, kEsc}, 2},
                      KeyScript{"CursorKey", {kUp, kEsc}, 2},
                      KeyScript{"ZeroCharacterAlone", {std::string(1, '\0'), kEsc}, 2},
                      KeyScript{"SpaceThenEsc", {kSpace, kEsc}, 1},
                      KeyScript{"SpaceThenSpace", {kSpace, kSpace, kEsc}, 2},
                      KeyScript{"SpaceThenFunctionKey", {kSpace, kF1, kSpace, "z", kEsc}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCycleTest, KeysTypedAheadAreTakenOnePerWaitInOrder) {
    std::vector<std::size_t> keysLeftAtEachBeep;
    onBeep = [&] { keysLeftAtEachBeep.push_back(keys.size()); };
    // Six keys wait at the first beep. Return and a take one each, leaving 5 and 4, Space and b go
    // together, leaving 2, and F1 leaves only Esc for the last wait.
    EXPECT_EQ(run({kReturn, "a", kSpace, "b", kF1, kEsc}), 0);
    // The contact screen takes the key after Space, so that pair makes one cycle.
    EXPECT_EQ(keysLeftAtEachBeep, (std::vector<std::size_t>{6, 5, 4, 2, 1}));
}

TEST_F(MainCycleTest, TheContactScreenAndBackIsJustAnotherCheque) {
    std::vector<std::string> viaContact, viaReturn;
    for (int i = 0; i < 40; ++i) {
        viaContact.insert(viaContact.end(), {kSpace, "x"});
        viaReturn.push_back(kReturn);
    }
    viaContact.push_back(kEsc);
    viaReturn.push_back(kEsc);

    CycleRun other;
    // The same clock for both runs, so that the keys are the only difference between them.
    other.device.clock = device.clock;
    ASSERT_EQ(other.run(viaReturn), 0);
    PatternState& otherState = other.state;

    EXPECT_EQ(run(viaContact), 0);
    // The first cheque and one for each of the 40 rounds. The equal random states below show that
    // the contact screen draws no random numbers of its own.
    EXPECT_EQ(beeps, 41);
    EXPECT_EQ(state.x, otherState.x);
    EXPECT_EQ(screen.randomState(), other.screen.randomState());
    EXPECT_EQ(screen.pixels(), other.screen.pixels());
}

// The pattern's x runs on from cheque to cheque: the cycle's second pattern is the one
// that starts from where the first stopped.
TEST_F(MainCycleTest, CarriesThePatternsXFromOneCycleToTheNext) {
    Framebuffer secondPattern{};
    onBeep = [&] {
        // The picture is kept at the beep because the Esc that follows clears the cheque area.
        if (beeps == 2) secondPattern = screen.pixels();
    };
    ASSERT_EQ(run({kReturn, kEsc}), 0);

    HeadlessScreen replay;
    replay.device.clock = device.clock;
    PatternParams p;
    PatternState s;
    startUp(replay.screen, p);
    // Repeats by hand the steps of two cycles. The details chosen first feed the range and the
    // window, so the order counts, and p and s live outside the loop so that x carries over to the
    // second cheque.
    for (int cheque = 0; cheque < 2; ++cheque) {
        ChequeDetails details = chooseChequeDetails(replay.screen);
        derivePatternRange(details, p);
        setPatternWindow(replay.screen, details, p);
        drawChequeFace(replay.screen, details);
        drawPattern(replay.screen, p, s);
    }
    // Guards the comparison: if x were still zero, equal values would not show that it had been
    // carried on.
    EXPECT_NE(s.x, 0.0);
    EXPECT_EQ(state.x, s.x);
    // Same cheque area (the information texts are not part of the replay).
    for (int y = 186; y <= 398; ++y) {
        for (int x = 28; x <= 611; ++x) {
            ASSERT_EQ(secondPattern[y * kScreenWidth + x], replay.screen.attributeAt(x, y));
        }
    }
}

TEST_F(MainCycleTest, WaitsForAKeyAfterEveryPatternWithoutEndingOnItsOwn) {
    using namespace std::chrono_literals;
    startUp(screen, params);
    MainCycle cycle(screen, params, state);
    MonotonicTime now{};
    // Starts as a wait for a pass so that the loop makes its first call, then goes on one pass
    // period at a time until the cycle asks for a key.
    CycleWait wait{CycleWait::For::pass};
    while (wait.what == CycleWait::For::pass) wait = cycle.runMainCycle(now += kPassPeriod);
    // Reading the news also uses it up, so the later check for a beep sees only what came after
    // this one.
    EXPECT_TRUE(screen.takeNews().beeped);
    // However long it waits: a day later, still waiting, and nothing drawn.
    Framebuffer finished = screen.pixels();
    for (int look = 0; look < 1000; ++look) {
        ASSERT_EQ(cycle.runMainCycle(now += 24h / 1000).what, CycleWait::For::key);
    }
    EXPECT_FALSE(screen.takeNews().beeped);
    EXPECT_FALSE(screen.endStatus());
    EXPECT_EQ(screen.pixels(), finished);
}

} // namespace
