/*
 * Supplies the real monotonic clock, one object shared by all its callers.
 */
#include "devices/common/pacing.h"

namespace {

class SteadyClock : public PaceClock {
  public:
    MonotonicTime now() override { return std::chrono::steady_clock::now(); }
};

} // namespace

PaceClock& realPaceClock() {
    static SteadyClock clock;
    return clock;
}
