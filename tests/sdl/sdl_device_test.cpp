#include "devices/sdl/sdl_device.h"

#include "display/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// Time that moves only when the device sleeps: passes take no time at all.
class PretendClock : public PaceClock {
  public:
    MonotonicTime now() override { return now_; }
    void sleepUntil(MonotonicTime when) override {
        if (when <= now_) return;
        now_ = when;
        ++wakeUps;
    }
    MonotonicTime now_ = MonotonicTime{} + 1h;
    int wakeUps = 0;
};

// The desktop device's own drawing loop, on SDL's invisible "dummy" display and a pretend
// clock, for a second of passes that each change the picture: the passes keep their 300 a
// second, the presents the display's 60, the device wakes about once a refresh, and every
// present shows every pass that was due by then.
TEST(SdlDeviceLoop, PassesOfARefreshAreDrawnTogetherAndShownAtOnce) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PretendClock clock;
    SdlDevice device(DesktopOptions{.fullscreen = false}, clock);
    Screen screen(device);
    screen.setMode();
    const MonotonicDuration period = kPassPeriod;
    const MonotonicTime start = clock.now();
    const long presentsBefore = device.presentsMade();
    int passes = 0, wakeUpsBefore = clock.wakeUps;
    while (clock.now() < start + 1s) {
        const MonotonicTime passBegan = clock.now();
        EXPECT_LE(passes, (passBegan - start) / period) << "pass " << passes + 1 << " is early";
        screen.plot(single(passes % kScreenWidth), single(passes / kScreenWidth), 1 + passes % 7);
        ++passes;
        const long presents = device.presentsMade();
        screen.endOfPass(); // presents, then sleeps until the next pass
        if (device.presentsMade() > presents) {
            EXPECT_GE(passes, (passBegan - start) / period + 1)
                << "a present at pass " << passes << " left passes that were due unshown";
        }
    }
    const long presents = device.presentsMade() - presentsBefore;
    const int wakeUps = clock.wakeUps - wakeUpsBefore;
    // Up to a refresh's worth of passes (five) due before the second's end come as the
    // next refresh does, just after it.
    EXPECT_GE(passes, 300 - 5);
    EXPECT_LE(passes, 301);
    EXPECT_NEAR(presents, 60, 1);
    EXPECT_LE(wakeUps, 61);
    EXPECT_GE(wakeUps, 59);
}

} // namespace
