/*
 * Checks the timing of key repeats without a keyboard or a real clock. Each test sets a rate and a
 * delay, reports keys pressed and released at made-up times, then asks how many repeats have
 * fallen due and when the next one will. Taking repeats uses them up, so the order of the looks
 * matters and their times must not go backwards.
 */
#include "devices/wayland/key_repeat.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using std::chrono::milliseconds;

// The tests need these only to be different from one another. Whether a key repeats is told to
// pressed() by its second argument, not worked out from the code.
constexpr std::uint32_t kSpace = 57, kLetterA = 30, kShift = 42;
// A limit for take() high enough never to cut a count short in these tests.
constexpr int kPlenty = 1000;

// The repeats a key held from time 0 has given by each of `looks` (milliseconds), each
// look taking what fell due since the one before.
std::vector<int> repeatsSeen(KeyRepeat& repeat, std::initializer_list<int> looks) {
    const MonotonicTime start{};
    repeat.pressed(kSpace, true, start);
    std::vector<int> seen;
    for (int at : looks) seen.push_back(repeat.take(start + milliseconds(at), kPlenty));
    return seen;
}

// One rate and delay, the times looked at, and the repeats expected at each look.
struct RateCase {
    const char* name;
    int perSecond, delay;
    std::initializer_list<int> looks;
    std::vector<int> expected;
};

TEST(KeyRepeat, BeginsAfterTheDelayThenComesAtTheRate) {
    // At 25 a second repeats are 40 ms apart: 600, 640, 680 and so on. The look at 1000 after one
    // at 640 finds (1000 - 640) / 40 = 9, and a single look at 1000 finds those and the two
    // before, 11.
    const RateCase cases[] = {
        {"25 a second after 600 ms", 25, 600, {599, 600, 639, 640, 1000}, {0, 1, 0, 1, 9}},
        {"one look long after: every repeat missed counted", 25, 600, {1000}, {11}},
        {"no delay: the first at once", 10, 0, {0, 99, 100}, {1, 0, 1}},
        {"rate 0: never", 0, 600, {600, 5000, 60000}, {0, 0, 0}},
    };
    for (const RateCase& c : cases) {
        KeyRepeat repeat;
        repeat.setRate(c.perSecond, c.delay);
        EXPECT_EQ(repeatsSeen(repeat, c.looks), c.expected) << c.name;
    }
}

TEST(KeyRepeat, TheNextRepeatIsTheDeadlineToWakeAt) {
    KeyRepeat repeat;
    repeat.setRate(25, 600);
    const MonotonicTime start{};
    EXPECT_EQ(repeat.due(), std::nullopt) << "nothing held: no wake-up";
    repeat.pressed(kSpace, true, start);
    EXPECT_EQ(repeat.due(), start + milliseconds(600));
    // The look comes 10 ms late and takes the repeat of 600. The next stays at 640 instead of
    // moving to 650, so late looks do not slow the rate.
    ASSERT_EQ(repeat.take(start + milliseconds(610), kPlenty), 1);
    EXPECT_EQ(repeat.due(), start + milliseconds(640)) << "on the rate's grid, not from the look";
    repeat.setRate(0, 600);
    EXPECT_EQ(repeat.due(), std::nullopt) << "rate 0: no wake-up while held";
}

TEST(KeyRepeat, OnlyTheLastKeyThatRepeatsIsHeld) {
    KeyRepeat repeat;
    repeat.setRate(25, 600);
    const MonotonicTime start{};
    repeat.pressed(kSpace, true, start);
    repeat.pressed(kLetterA, true, start + milliseconds(300));
    EXPECT_EQ(repeat.heldKey(), kLetterA);
    EXPECT_EQ(repeat.due(), start + milliseconds(900)) << "the new key waits its own delay";
    // The false marks a key that does not repeat, so it neither replaces the held key nor ends its
    // repeats.
    repeat.pressed(kShift, false, start + milliseconds(400));
    EXPECT_EQ(repeat.heldKey(), kLetterA) << "a modifier pressed stops nothing";
    repeat.released(kSpace);
    EXPECT_EQ(repeat.heldKey(), kLetterA) << "the key before, let go, stops nothing";
    repeat.released(kLetterA);
    EXPECT_EQ(repeat.heldKey(), std::nullopt);
    EXPECT_EQ(repeat.take(start + milliseconds(5000), kPlenty), 0);

    repeat.pressed(kSpace, true, start);
    repeat.stop(); // the window lost the keyboard
    EXPECT_EQ(repeat.due(), std::nullopt);
}

TEST(KeyRepeat, AWindowThatLooksLateGetsAFewNotAFlood) {
    KeyRepeat repeat;
    repeat.setRate(25, 600);
    const MonotonicTime start{};
    repeat.pressed(kSpace, true, start);
    // By ten minutes (600000 - 600) / 40 + 1 = 14986 repeats have fallen due. The limit lets 15
    // through and the rest are dropped, which the second look at the same moment confirms.
    EXPECT_EQ(repeat.take(start + std::chrono::minutes(10), 15), 15);
    EXPECT_EQ(repeat.take(start + std::chrono::minutes(10), 15), 0) << "each due repeat once";
    EXPECT_GT(*repeat.due(), start + std::chrono::minutes(10)) << "and the next in the future";
}

} // namespace
