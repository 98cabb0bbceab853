#include "devices/common/pacing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

MonotonicTime at(MonotonicDuration sinceStart) {
    return MonotonicTime{} + 1h + sinceStart; // well clear of the clock's zero
}

// A run of passes: each ends at `endsAt` (after the start); the pacer says when the next
// may begin. The period is 3 ms and up to 10 passes' lateness is made up.
struct PaceCase {
    const char* name;
    std::vector<MonotonicDuration> endsAt;
    std::vector<MonotonicDuration> nextAt;
};

void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, NextPassTimes) {
    const PaceCase& c = GetParam();
    PassPacer pacer(3ms, 30ms);
    ASSERT_EQ(c.endsAt.size(), c.nextAt.size());
    for (std::size_t i = 0; i < c.endsAt.size(); ++i)
        EXPECT_EQ(pacer.nextPassAt(at(c.endsAt[i])), at(c.nextAt[i])) << "pass " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, Pacing,
    ::testing::Values(
        // Quick passes wait for their slot.
        PaceCase{"Steady", {0ms, 1ms, 4ms, 7ms}, {3ms, 6ms, 9ms, 12ms}},
        // A present that waited 10 ms for the display: the next passes go at once until
        // the drawing is back on its slots, then wait again.
        PaceCase{"LatePresentIsMadeUp", {0ms, 13ms, 13ms, 13ms, 13ms}, {3ms, 13ms, 13ms, 13ms, 15ms}},
        // Stopped for 5 s (SIGSTOP, SIGCONT): no burst of passes, the pace goes on from now.
        PaceCase{"LongStallIsNotMadeUp", {0ms, 5000ms, 5000ms, 5001ms}, {3ms, 5000ms, 5003ms, 5006ms}},
        // Late by just the limit: still made up; one millisecond more: not.
        PaceCase{"AtTheCatchUpLimit", {0ms, 36ms}, {3ms, 36ms}},
        PaceCase{"PastTheCatchUpLimit", {0ms, 37ms, 37ms}, {3ms, 37ms, 40ms}}),
    [](const auto& info) { return std::string(info.param.name); });

// The wall clock plays no part: the pacer only ever sees the monotonic time it is given,
// so a jump of the time of day (a fixed fake clock in the tests, a daylight-saving
// change) cannot hurry or stall the drawing. What it must not do is treat a time that
// does not move as a reason to rush:
TEST(PacingClock, UnmovingTimeNeverGivesAPassBeforeItsSlot) {
    PassPacer pacer(3ms, 30ms);
    MonotonicTime previous = pacer.nextPassAt(at(0ms));
    for (int i = 0; i < 20; ++i) {
        MonotonicTime next = pacer.nextPassAt(at(0ms));
        EXPECT_EQ(next - previous, MonotonicDuration(3ms)) << "pass " << i;
        previous = next;
    }
}

// Presents asked for at `askedAt`, stamping those the gate lets out: whether it lets
// each out. A 16 ms refresh.
struct GateCase {
    const char* name;
    std::vector<MonotonicDuration> askedAt;
    std::vector<bool> shown;
};

void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, AtMostOnePresentARefresh) {
    const GateCase& c = GetParam();
    RefreshGate gate(16ms);
    ASSERT_EQ(c.askedAt.size(), c.shown.size());
    for (std::size_t i = 0; i < c.askedAt.size(); ++i) {
        MonotonicTime now = at(c.askedAt[i]);
        EXPECT_EQ(gate.isOpen(now), c.shown[i]) << "present " << i;
        if (gate.isOpen(now)) {
            gate.presenting(now);
            EXPECT_GT(gate.opensAt(), now) << "present " << i;
            EXPECT_LE(gate.opensAt(), now + 16ms) << "present " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presents, Gate,
    ::testing::Values(
        GateCase{"FirstPresentGoesAtOnce", {0ms}, {true}},
        // A pass every 3 ms: one present a refresh, on the refresh grid 0, 16, 32, 48.
        GateCase{"PassesFasterThanTheRefresh",
                 {0ms, 3ms, 6ms, 9ms, 12ms, 15ms, 18ms, 21ms, 30ms, 33ms, 36ms, 48ms},
                 {true, false, false, false, false, false, true, false, false, true, false, true}},
        GateCase{"OneRefreshLater", {0ms, 16ms, 32ms}, {true, true, true}},
        GateCase{"JustShort", {0ms, 15ms, 16ms}, {true, false, true}},
        // A present 4 ms after the gate opened does not push the next one 4 ms back.
        GateCase{"LateByLessThanARefreshKeepsTheGrid", {0ms, 20ms, 31ms, 32ms}, {true, true, false, true}},
        // After a while without changes the grid starts from the next present.
        GateCase{"AfterAPauseTheGridStartsAnew", {0ms, 100ms, 115ms, 116ms}, {true, true, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// With vsync the present returns only after the display's refresh. Stamped when it was
// asked for, the next present is due one refresh after that, before the next refresh:
// a present every refresh. Stamped when it returned, every other refresh would be lost.
TEST(GateWithVsync, APresentThatBlocksUntilTheRefreshKeepsTheFullRate) {
    RefreshGate gate(16ms);
    MonotonicDuration refresh = 16ms;
    int presents = 0;
    MonotonicDuration now = 1ms;
    // A pass every millisecond for a second; each present blocks until the next refresh.
    while (now < 1000ms) {
        if (gate.isOpen(at(now))) {
            gate.presenting(at(now));
            ++presents;
            now = (now / refresh + 1) * refresh; // returns at the refresh
        }
        now += 1ms;
    }
    EXPECT_GE(presents, 1000 / 16 - 1);
    EXPECT_LE(presents, 1000 / 16 + 1);
}

// Passes every 3 ms for a second and a present as soon as the gate lets one out: the
// display's rate, not the slower rate of "a refresh and then the next pass".
TEST(GateRate, PresentsKeepTheDisplaysRate) {
    RefreshGate gate(std::chrono::microseconds(16667));
    int presents = 0;
    for (auto now = 0ms; now < 1000ms; now += 3ms) {
        if (!gate.isOpen(at(now))) continue;
        gate.presenting(at(now));
        ++presents;
    }
    EXPECT_EQ(presents, 60);
}

// The desktop's drawing loop itself, on a pretend clock, is tested with the SDL device
// (tests/sdl/sdl_device_test.cpp).

// A pass that is due, or late, begins at once whatever the window; one not yet due waits
// for the later of its time and the window's next refresh.
TEST(Batching, PassStart) {
    EXPECT_EQ(passStart(at(5ms), at(5ms), at(16ms)), at(5ms));  // due now
    EXPECT_EQ(passStart(at(3ms), at(5ms), at(16ms)), at(5ms));  // late
    EXPECT_EQ(passStart(at(8ms), at(5ms), at(16ms)), at(16ms)); // waits for the refresh
    EXPECT_EQ(passStart(at(20ms), at(5ms), at(16ms)), at(20ms)); // the refresh is sooner
    EXPECT_EQ(passStart(at(8ms), at(5ms), MonotonicTime{}), at(8ms)); // nothing shown yet
}

} // namespace
