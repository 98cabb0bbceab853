// cheque12 in a browser: the program on the page's device, drawing first the cheque the
// page's address names, if any. main() only makes it; the page's timer advances it
// (cheque12_advance) and shows what it drew. When it ends the page says so and offers to
// start again.
#include "app/program.h"
#include "devices/web/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// The page's timer is asked to come back no sooner than a display refresh while a pattern
// is drawn: the passes due by then are drawn together, and every pass is shown within one.
constexpr double kFrameMilliseconds = 1000.0 / 60;
// What cheque12_advance returns instead of a delay.
constexpr double kWaitsForKey = -1, kEnded = -2;
// Steps with nothing to wait for (a replay making its earlier cheques, a few milliseconds
// each) are taken back to back for this long in one call, and the page still answers in
// between.
constexpr double kBusyMilliseconds = 10;

struct Run {
    WebDevice device;
    Program program{device, addressReference()};
    bool waitsForKey = false;
};
std::unique_ptr<Run> run;
double passesDrawn = 0; // counted for the page's tests

MonotonicTime atMilliseconds(double milliseconds) {
    return MonotonicTime{std::chrono::duration_cast<MonotonicDuration>(
        std::chrono::duration<double, std::milli>(milliseconds))};
}

} // namespace

// One step of the program at the page's time `nowMilliseconds` (performance.now()), with
// the page's oldest key if the program waits for one. Returns when to call again: in so
// many milliseconds, or kWaitsForKey (when a key comes), or kEnded.
extern "C" EMSCRIPTEN_KEEPALIVE double cheque12_advance(double nowMilliseconds) {
    if (!run) return kEnded;
    std::optional<std::string> key;
    if (run->waitsForKey) {
        std::string typed = takePageKey();
        if (typed.empty()) return kWaitsForKey;
        key = std::move(typed);
    }
    Step step = run->program.advance(atMilliseconds(nowMilliseconds), std::move(key));
    while (step.waits == Step::Waits::nothing && emscripten_get_now() - nowMilliseconds < kBusyMilliseconds)
        step = run->program.advance(atMilliseconds(emscripten_get_now()));
    passesDrawn += double(step.passesDrawn);
    if (auto picture = run->program.picture()) showPicture(*picture);
    if (step.chequeBegun) showChequeBegun(*step.chequeBegun);
    if (step.contactScreen) showContactScreen(*step.contactScreen);
    if (step.patternFinished) soundBeep();
    run->waitsForKey = step.waits == Step::Waits::key;
    switch (step.waits) {
    case Step::Waits::nothing:
        return 0;
    case Step::Waits::pass: {
        std::chrono::duration<double, std::milli> due = step.nextPassAt - atMilliseconds(nowMilliseconds);
        return std::max(due.count(), kFrameMilliseconds);
    }
    case Step::Waits::key:
        return kWaitsForKey;
    case Step::Waits::ended:
        break;
    }
    run.reset(); // the page stops taking keys
    showProgramEnded(step.status);
    return kEnded;
}

// The passes drawn so far.
extern "C" EMSCRIPTEN_KEEPALIVE double cheque12_passes() {
    return passesDrawn;
}

int main() {
    run = std::make_unique<Run>();
    return 0;
}
