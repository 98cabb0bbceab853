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
const std::string kF1("\0;", 2), kUp("\0H", 2);

// The program from start-up on, with typed-ahead keys, until it ends.
class MainCycle : public ::testing::Test, protected HeadlessScreen {
  protected:
    void SetUp() override { device.clock = {2026, 12, 24, 12 * 360000 + 34 * 6000 + 5678}; }

    std::optional<int> run(const std::vector<std::string>& keys) {
        for (const auto& k : keys) device.typeKey(k);
        return endStatusOf([&] {
            startUp(screen, params);
            runMainCycle(screen, params, state);
        });
    }

    bool chequeAreaIsGround() const {
        for (int y = 186; y <= 398; ++y) {
            for (int x = 28; x <= 611; ++x) {
                if (screen.attributeAt(x, y) != 0) return false;
            }
        }
        return true;
    }

    PatternParams params;
    PatternState state;
};

struct KeyScript {
    const char* name;
    std::vector<std::string> keys;
    int patterns;
};

class KeyScripts : public MainCycle, public ::testing::WithParamInterface<KeyScript> {};

TEST_P(KeyScripts, EndAfterTheExpectedPatternsWithTheChequeAreaCleared) {
    EXPECT_EQ(run(GetParam().keys), 0);
    EXPECT_EQ(device.beeps, GetParam().patterns);
    EXPECT_TRUE(chequeAreaIsGround());
    EXPECT_TRUE(device.keys.empty());
    EXPECT_EQ(readText(screen, 28, 7, 5, 8), "<Esc>"); // the key help is still there
}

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

TEST_F(MainCycle, KeysTypedAheadAreTakenOnePerWaitInOrder) {
    std::vector<std::size_t> keysLeftAtEachBeep;
    device.onBeep = [&] { keysLeftAtEachBeep.push_back(device.keys.size()); };
    EXPECT_EQ(run({kReturn, "a", kSpace, "b", kF1, kEsc}), 0);
    // The contact screen takes the key after Space, so that pair makes one cycle.
    EXPECT_EQ(keysLeftAtEachBeep, (std::vector<std::size_t>{6, 5, 4, 2, 1}));
}

TEST_F(MainCycle, TheContactScreenAndBackIsJustAnotherCheque) {
    std::vector<std::string> viaContact, viaReturn;
    for (int i = 0; i < 40; ++i) {
        viaContact.insert(viaContact.end(), {kSpace, "x"});
        viaReturn.push_back(kReturn);
    }
    viaContact.push_back(kEsc);
    viaReturn.push_back(kEsc);

    HeadlessScreen other;
    other.device.clock = device.clock;
    for (const auto& k : viaReturn) other.device.typeKey(k);
    PatternParams otherParams;
    PatternState otherState;
    ASSERT_EQ(endStatusOf([&] {
                  startUp(other.screen, otherParams);
                  runMainCycle(other.screen, otherParams, otherState);
              }),
              0);

    EXPECT_EQ(run(viaContact), 0);
    EXPECT_EQ(device.beeps, 41);
    EXPECT_EQ(state.x, otherState.x);
    EXPECT_EQ(screen.randomState(), other.screen.randomState());
    EXPECT_EQ(screen.pixels(), other.screen.pixels());
}

// The pattern's x runs on from cheque to cheque: the cycle's second pattern is the one
// that starts from where the first stopped.
TEST_F(MainCycle, CarriesThePatternsXFromOneCycleToTheNext) {
    Framebuffer secondPattern{};
    device.onBeep = [&] {
        if (device.beeps == 1) secondPattern = screen.pixels();
    };
    ASSERT_EQ(run({kReturn, kEsc}), 0);

    HeadlessScreen replay;
    replay.device.clock = device.clock;
    PatternParams p;
    PatternState s;
    startUp(replay.screen, p);
    for (int cheque = 0; cheque < 2; ++cheque) {
        ChequeDetails details = chooseChequeDetails(replay.screen);
        derivePatternRange(details, p);
        setPatternWindow(replay.screen, details, p);
        drawChequeFace(replay.screen, details);
        drawPattern(replay.screen, p, s);
    }
    EXPECT_NE(s.x, 0.0);
    EXPECT_EQ(state.x, s.x);
    // Same cheque area (the information texts are not part of the replay).
    for (int y = 186; y <= 398; ++y) {
        for (int x = 28; x <= 611; ++x) {
            ASSERT_EQ(secondPattern[y * kScreenWidth + x], replay.screen.attributeAt(x, y));
        }
    }
}

TEST_F(MainCycle, WaitsForAKeyAfterEveryPatternWithoutEndingOnItsOwn) {
    device.emptyPollLimit = 1000;
    EXPECT_THROW(run({}), KeyScriptExhausted);
    EXPECT_EQ(device.beeps, 1);
}

} // namespace
