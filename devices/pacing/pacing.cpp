/*
 * Supplies a real clock that can sleep, and works out when each pass of the drawing may begin.
 */
#include "devices/pacing/pacing.h"

#include <thread>

namespace {

class SteadyClock : public PaceClock {
  public:
    MonotonicTime now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(MonotonicTime when) override {
        // A relative sleep: the tests' fake wall clock rejects absolute monotonic sleeps.
        auto left = when - std::chrono::steady_clock::now();
        if (left > left.zero()) std::this_thread::sleep_for(left);
    }
};

} // namespace

PaceClock& realPaceClock() {
    static SteadyClock clock;
    return clock;
}

MonotonicTime PassPacer::nextPassAt(MonotonicTime now) {
    if (!started_) {
        started_ = true;
        next_ = now;
    }
    next_ += period_;
    // With a limit of 33 ms, a pass 20 ms late keeps its old due time, so the following ones catch
    // up; one 40 ms late restarts from now.
    if (next_ < now - catchUpLimit_) next_ = now;
    return next_ > now ? next_ : now;
}
