#include "devices/common/frame_loop.h"

#include <algorithm>
#include <utility>

namespace {

// The exhibition mode's answer, and a failure report's key where none can come.
constexpr char kReturn = '\r';

// A window whose buffers are all on the screen is asked again after this.
constexpr MonotonicDuration kBufferRetry = std::chrono::milliseconds(1);

void sooner(std::optional<MonotonicTime>& until, MonotonicTime when) {
    until = std::min(until.value_or(when), when);
}

// The picture goes out if it changed, at most once a refresh: the gate opens on a grid of
// refreshes.
void showIfDue(FrameHost& host, RefreshGate& gate, MonotonicTime now) {
    if (!host.hasWindow() || !host.picture.waiting()) return;
    gate.setPeriod(host.refreshPeriod());
    if (!gate.isOpen(now) || !host.readyToShow()) return;
    gate.presenting(now);
    host.show(host.picture);
}

} // namespace

ProgramEnded runFrameLoop(Program& program, FrameHost& host, PaceClock& clock,
                          std::optional<int> autoSeconds) {
    RefreshGate gate(host.refreshPeriod());
    UnattendedReturn unattended(patienceOf(autoSeconds));
    MonotonicTime lastLooked{};
    std::optional<std::string> key;
    for (;;) {
        Step step = program.advance(clock.now(), std::exchange(key, std::nullopt));
        if (auto shown = program.picture()) host.picture.take(*shown);
        host.stepped(step);
        showIfDue(host, gate, clock.now()); // the finished pattern shows before it beeps
        if (step.patternFinished) host.beep();
        if (step.waits == Step::Waits::ended) return {step.status};
        if (auto end = host.endAsked()) return *end;

        MonotonicTime now = clock.now();
        std::optional<MonotonicTime> until;
        switch (step.waits) {
        case Step::Waits::nothing:
            until = now;
            break;
        case Step::Waits::pass:
            // A pass not yet due also waits for the moment a picture can next go out,
            // and is drawn then with the others due by then: the program wakes once a
            // refresh, not once a pass.
            until = passStart(step.nextPassAt, now, gate.opensAt());
            break;
        case Step::Waits::key:
            if (step.failureReported && !host.hasWindow()) {
                host.waitForKeyWithoutWindow();
                if (auto end = host.endAsked()) return *end;
                key.emplace(1, kReturn);
                continue;
            }
            unattended.polling(now);
            if (std::string typed = host.takeKey(); !typed.empty()) { // typed ahead
                unattended.keyCame();
                key = std::move(typed);
                continue;
            }
            until = unattended.answerDue();
            break;
        case Step::Waits::ended:
            break;
        }
        if (host.hasWindow() && host.picture.waiting()) {
            // Held by the gate until it opens; by the window's buffers, briefly.
            MonotonicTime showable = gate.opensAt() > now ? gate.opensAt()
                                     : host.readyToShow() ? now : now + kBufferRetry;
            sooner(until, showable);
        }
        if (auto own = host.ownDeadline()) sooner(until, *own);

        bool busy = until && *until <= now;
        if (!busy || now - lastLooked >= kLookAgainAfter) {
            host.waitForEvents(until);
            lastLooked = clock.now();
        }
        if (auto end = host.endAsked()) return *end;
        if (step.waits == Step::Waits::key) {
            std::string typed = host.takeKey();
            if (!typed.empty()) {
                unattended.keyCame();
                key = std::move(typed);
            } else if (unattended.answers(clock.now())) {
                key.emplace(1, kReturn);
            }
        }
    }
}
