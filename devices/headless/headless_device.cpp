/*
 * Steps the program on a made-up clock and tallies what each step reports. The previous step's
 * result decides whether a key is handed in, so last_ carries the state from one step to the next.
 */
#include "devices/headless/headless_device.h"

Step HeadlessRun::step() {
    std::optional<std::string> key;
    if (last_.waits == Step::Waits::key) {
        if (last_.failureReported) { // the report's wait, where a key can come at all
            waitedForKey = keysCanCome;
            // Return answers the report even with no key queued; a queued key replaces it below.
            key = "\r";
        }
        if (keysCanCome && !keys.empty()) {
            key = std::move(keys.front());
            keys.pop_front();
        }
    }
    now += kPassPeriod;
    last_ = program.advance(now, std::move(key));
    passes += last_.passesDrawn;
    if (last_.chequeBegun) {
        cheque = *last_.chequeBegun;
        ++chequesBegun;
    }
    if (last_.contactScreen) contactText = *last_.contactScreen;
    if (last_.patternFinished) ++beeps;
    if (last_.waits == Step::Waits::ended) status = last_.status;
    return last_;
}

std::optional<int> HeadlessRun::run(const std::function<bool(const Step&)>& stop) {
    for (;;) {
        const Step& done = step();
        if (done.waits == Step::Waits::ended) return done.status;
        if (stop && stop(done)) return std::nullopt;
        // A failure report's wait does not stop the run, because the next step answers it itself.
        if (done.waits == Step::Waits::key && !done.failureReported && keys.empty()) return std::nullopt;
    }
}
