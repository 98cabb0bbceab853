#include "devices/common/frame_loop.h"
#include "devices/headless/headless_device.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const MonotonicTime kStart = MonotonicTime{} + 1h; // well clear of the clock's zero
const MonotonicDuration kRefresh = std::chrono::microseconds(16667);

class PretendClock : public PaceClock {
  public:
    MonotonicTime now() override { return now_; }
    MonotonicTime now_ = kStart;
};

// A window system on a pretend clock: time moves only while the loop waits on it, and
// then straight to the deadline or to the next scripted event (a key, or an end asked
// for from outside). Everything the loop asked of it is written down.
class PretendHost : public FrameHost {
  public:
    explicit PretendHost(PretendClock& clock) : clock_(clock) {}

    struct Event {
        MonotonicTime at;
        std::string key;                  // typed, if not empty
        std::optional<ProgramEnded> end{}; // else asked for
    };
    std::deque<Event> events; // in time order
    bool windowOpen = true;

    // What happened.
    int waits = 0, endlessWaits = 0, beeps = 0, keyWaitsWithoutWindow = 0;
    long passes = 0;
    std::vector<MonotonicTime> shownAt;
    std::vector<long> passesShown; // passes drawn by each present
    std::vector<MonotonicTime> beepAt, chequeAt;
    std::vector<std::string> contactTexts;
    int steps = 0;

    void waitForEvents(std::optional<MonotonicTime> until) override {
        ++waits;
        if (!events.empty() && (!until || events.front().at <= *until)) {
            Event event = events.front();
            events.pop_front();
            clock_.now_ = std::max(clock_.now_, event.at);
            if (!event.key.empty()) keys_.push_back(event.key);
            if (event.end) end_ = event.end;
        } else if (until) {
            clock_.now_ = std::max(clock_.now_, *until);
        } else { // nothing would ever come: a test that hangs otherwise
            ++endlessWaits;
            end_ = ProgramEnded{99};
        }
    }
    std::string takeKey() override {
        if (keys_.empty()) return "";
        std::string key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void show(GivenPicture& given) override {
        given.shownVersion = given.latestVersion;
        given.redrawWanted = false;
        shownAt.push_back(clock_.now_);
        passesShown.push_back(passes);
    }
    MonotonicDuration refreshPeriod() override { return kRefresh; }
    void beep() override {
        ++beeps;
        beepAt.push_back(clock_.now_);
    }
    void stepped(const Step& step) override {
        ++steps;
        passes += step.passesDrawn;
        if (step.chequeBegun) chequeAt.push_back(clock_.now_);
        if (step.contactScreen) contactTexts.push_back(*step.contactScreen);
    }
    std::optional<ProgramEnded> endAsked() override { return end_; }
    bool hasWindow() override { return windowOpen; }
    void waitForKeyWithoutWindow() override { ++keyWaitsWithoutWindow; }

    std::size_t keysLeft() const { return keys_.size(); }

  private:
    PretendClock& clock_;
    std::deque<std::string> keys_;
    std::optional<ProgramEnded> end_;
};

// A run whose first cheque has 851 passes, nearly three seconds of drawing.
const LocalTime kLongFirstCheque{2026, 12, 24, 4529678};

struct Loop {
    PretendClock clock;
    PretendHost host{clock};
    HeadlessDevice device;
    std::optional<ChequeReference> replay;
    std::optional<int> autoSeconds;

    ProgramEnded run() {
        Program program(device, replay);
        return runFrameLoop(program, host, clock, autoSeconds);
    }
    void at(MonotonicDuration after, std::string key) { host.events.push_back({kStart + after, key}); }
    void endAt(MonotonicDuration after, ProgramEnded end) { host.events.push_back({kStart + after, "", end}); }
};

// The passes of a run's first pattern, as the program draws them when nothing paces it.
long firstPatternPasses(LocalTime clock) {
    HeadlessDevice device;
    device.clock = clock;
    HeadlessRun run(device);
    run.run();
    return run.passes;
}

// A second of drawing: the passes keep their 300 a second, the presents at most the
// display's 60 (fewer where passes painted nothing new), the loop wakes at most once a
// pass and mostly once a refresh, and every present shows every pass due by then.
TEST(FrameLoop, DrawsThreeHundredPassesASecondAndShowsThemSixtyTimes) {
    Loop loop;
    loop.device.clock = kLongFirstCheque;
    ASSERT_GT(firstPatternPasses(kLongFirstCheque), 400);
    loop.endAt(1s, ProgramEnded{0});
    loop.run();
    const PretendHost& host = loop.host;
    ASSERT_EQ(host.beeps, 0) << "the pattern was over within the second";
    // Up to a refresh's worth of passes (five) due before the second's end come as the
    // next refresh does, just after it.
    EXPECT_GE(host.passes, 300 - 5);
    EXPECT_LE(host.passes, 301);
    EXPECT_LE(host.shownAt.size(), 61u);
    EXPECT_GE(host.shownAt.size(), 40u);
    EXPECT_LE(host.waits, host.passes + 1);
    EXPECT_LE(host.waits, 150);
    for (std::size_t i = 0; i < host.shownAt.size(); ++i) {
        long due = long((host.shownAt[i] - kStart) / kPassPeriod) + 1;
        EXPECT_GE(host.passesShown[i], due - 1) << "present " << i << " left passes that were due unshown";
        EXPECT_LE(host.passesShown[i], due) << "present " << i << " showed passes drawn early";
    }
}

// The gate opens on a grid of refreshes: two presents never fall within one refresh but
// where the second is back on the grid, and there are never more than the refreshes.
TEST(FrameLoop, ShowsAtMostOnceARefreshOnTheRefreshesGrid) {
    Loop loop;
    loop.device.clock = kLongFirstCheque;
    loop.endAt(2s, ProgramEnded{0});
    loop.run();
    const std::vector<MonotonicTime>& shown = loop.host.shownAt;
    ASSERT_GT(shown.size(), 80u);
    EXPECT_LE(shown.size(), std::size_t(2s / kRefresh) + 1);
    for (std::size_t i = 2; i < shown.size(); ++i)
        EXPECT_GE(shown[i] - shown[i - 2], kRefresh) << "three presents within a refresh, at " << i;
}

// Keys typed while a pattern is drawn neither interrupt nor shorten it: they wait, and are
// taken one per wait, in order, once the beep has sounded.
TEST(FrameLoop, KeysTypedAheadWaitForTheBeepAndAreTakenOnePerWait) {
    Loop loop;
    loop.device.clock = kLongFirstCheque;
    const long firstPasses = firstPatternPasses(kLongFirstCheque);
    loop.at(10ms, "\r");
    loop.at(20ms, " ");
    loop.at(30ms, "x");
    loop.at(40ms, "\x1b");
    ProgramEnded ended = loop.run();
    const PretendHost& host = loop.host;
    EXPECT_EQ(ended.status, 0);
    // Return brought a second cheque, Space the contact screen and x from there a third.
    ASSERT_EQ(host.beeps, 3);
    ASSERT_EQ(host.chequeAt.size(), 3u);
    EXPECT_EQ(host.contactTexts.size(), 1u);
    EXPECT_EQ(host.keysLeft(), 0u);
    // The first pattern took its full time: its passes at 300 a second, then the beep.
    EXPECT_GE(host.beepAt[0] - kStart, (firstPasses - 1) * kPassPeriod);
    // Each key acted as soon as the wait began, with no wait of its own.
    EXPECT_EQ(host.chequeAt[1], host.beepAt[0]);
    EXPECT_EQ(host.endlessWaits, 0);
}

// The exhibition mode: a wait for a key with none coming is answered with Return after
// the seconds given; the loop sleeps through the wait, and a real key starts it afresh.
TEST(FrameLoop, AutoAnswersAWaitWithReturnAfterItsSeconds) {
    struct AutoCase {
        std::optional<int> seconds;
        std::optional<MonotonicDuration> keyAfterBeep;
        std::optional<MonotonicDuration> nextChequeAfterBeep; // nullopt: none comes
    };
    for (const AutoCase& c : std::initializer_list<AutoCase>{
             {5, std::nullopt, 5s},
             {1, std::nullopt, 1s},
             {5, 2s, 2s},            // a key before the time is the key, as usual
             {std::nullopt, std::nullopt, std::nullopt}, // without --auto the wait lasts
         }) {
        SCOPED_TRACE(c.seconds.value_or(-1));
        Loop loop;
        loop.autoSeconds = c.seconds;
        HeadlessDevice probe; // when the first pattern ends: its passes at the pace, and the sweep test
        MonotonicTime beep = kStart + firstPatternPasses(probe.clock) * kPassPeriod;
        if (c.keyAfterBeep) loop.host.events.push_back({beep + *c.keyAfterBeep + kRefresh, "a"});
        loop.host.events.push_back({beep + 20s, "", ProgramEnded{0}});
        loop.run();
        const PretendHost& host = loop.host;
        ASSERT_GE(host.beeps, 1);
        if (!c.nextChequeAfterBeep) {
            EXPECT_EQ(host.chequeAt.size(), 1u);
            continue;
        }
        ASSERT_GE(host.chequeAt.size(), 2u);
        MonotonicDuration after = host.chequeAt[1] - host.beepAt[0];
        if (!c.keyAfterBeep) {
            EXPECT_GE(after, *c.nextChequeAfterBeep);
            EXPECT_LT(after, *c.nextChequeAfterBeep + kRefresh);
        }
        EXPECT_LE(host.waits - int(host.shownAt.size()), 400) << "the loop did not sleep through the wait";
    }
}

// What ends the program: Esc, an end asked from outside while drawing, while waiting,
// and while a replay makes its earlier cheques unseen (a signal then must not wait for
// the sweep to end), and a display that cannot open.
TEST(FrameLoop, EndsWithTheStatusOfWhateverEndsIt) {
    {
        Loop loop;
        loop.at(0ms, "\x1b");
        EXPECT_EQ(loop.run().status, 0);
        EXPECT_EQ(loop.host.beeps, 1);
    }
    {
        Loop loop;
        loop.endAt(100ms, ProgramEnded{128 + 15, 15});
        ProgramEnded ended = loop.run();
        EXPECT_EQ(ended.status, 128 + 15);
        EXPECT_EQ(ended.signal, 15);
        EXPECT_EQ(loop.host.beeps, 0);
    }
    {
        Loop loop;
        loop.replay = ChequeReference{2026, 12, 24, 4529678, kLastReplayablePlace};
        loop.endAt(0ms, ProgramEnded{128 + 1, 1});
        ProgramEnded ended = loop.run();
        EXPECT_EQ(ended.status, 128 + 1);
        EXPECT_TRUE(loop.host.chequeAt.empty());
        // It looked at its window every few steps of the unseen sweep.
        EXPECT_LT(loop.host.steps, 10);
    }
    {
        Loop loop;
        loop.device.displayOpens = false;
        loop.host.windowOpen = false;
        EXPECT_EQ(loop.run().status, 1);
        EXPECT_EQ(loop.host.keyWaitsWithoutWindow, 1); // the report waits for a key, elsewhere
        EXPECT_EQ(loop.device.terminalErr, "Illegal function call\nHit any key to return to system\n");
    }
}

} // namespace
