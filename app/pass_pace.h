#pragma once
// The pace of the pattern's passes: 300 a second on a monotonic time the host hands in.
// The program never reads a clock itself, so a test can run a second of passes at once.
#include <chrono>

using MonotonicTime = std::chrono::steady_clock::time_point;
using MonotonicDuration = std::chrono::steady_clock::duration;

inline constexpr MonotonicDuration kPassPeriod = std::chrono::nanoseconds(1'000'000'000 / 300);
// Passes late by up to this much are made up for; after a longer stall the drawing goes
// on at its pace without rushing.
inline constexpr MonotonicDuration kCatchUpLimit = 10 * kPassPeriod;

// Passes at a steady rate. A pass that comes late by up to catchUpLimit (a present that
// waited for the display) is made up for by the next ones; after a longer stall (the
// program stopped, the machine suspended) the drawing goes on from now at its pace,
// without a burst of passes to catch up.
class PassPacer {
  public:
    PassPacer(MonotonicDuration period, MonotonicDuration catchUpLimit)
        : period_(period), catchUpLimit_(catchUpLimit) {}

    // Called as a pass ends at `now`: when the next one may begin (now or later).
    MonotonicTime nextPassAt(MonotonicTime now) {
        if (!started_) {
            started_ = true;
            next_ = now;
        }
        next_ += period_;
        if (next_ < now - catchUpLimit_) next_ = now;
        return next_ > now ? next_ : now;
    }

  private:
    MonotonicDuration period_;
    MonotonicDuration catchUpLimit_;
    MonotonicTime next_{};
    bool started_ = false;
};
