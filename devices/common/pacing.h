#pragma once
// The frame loop's timing, apart from the loop so that tests can drive it: the clock it
// reads, when a pass may begin so that it is shown with the others of its display
// refresh, the gate that lets a picture out at most once a refresh, and the exhibition
// mode's patience. All of it takes the time handed in, on the monotonic clock (only
// realPaceClock reads one); the wall clock never enters.
#include "app/pass_pace.h"

#include <algorithm>
#include <chrono>
#include <optional>

// The monotonic clock a host reads: the real one, or a pretend one in tests.
class PaceClock {
  public:
    virtual ~PaceClock() = default;
    virtual MonotonicTime now() = 0;
};
// std::chrono::steady_clock.
PaceClock& realPaceClock();

// When to begin a pass that is due at `due`: one not yet due also waits for the moment
// the window can next show a picture, and is drawn then with the others due by then. The
// window shows no more often, so the pattern grows as visibly, and the program wakes once
// a refresh instead of once a pass. A pass already due begins at once.
inline MonotonicTime passStart(MonotonicTime due, MonotonicTime now, MonotonicTime showableAt) {
    return due > now ? std::max(due, showableAt) : now;
}

// At most one present per display refresh, and a change never waits more than one
// refresh. The gate opens on a grid of refreshes: a present asked for a little after the
// gate opened moves the next opening by one period from the last, not from now, so
// presents keep the display's rate although passes come only every few milliseconds.
// Nor is the grid moved by how long a present takes: with vsync it returns only after
// the refresh, and timing from then would hold the next present for a further refresh.
class RefreshGate {
  public:
    explicit RefreshGate(MonotonicDuration period) : period_(period) {}

    void setPeriod(MonotonicDuration period) { period_ = period; }
    // Whether a present may go at `now`.
    bool isOpen(MonotonicTime now) const { return !shown_ || now >= opensAt_; }
    // When the next present may go.
    MonotonicTime opensAt() const { return shown_ ? opensAt_ : MonotonicTime{}; }
    // Called as a present is asked for, before it is made.
    void presenting(MonotonicTime now) {
        // More than a refresh late (nothing changed for a while): the grid starts anew.
        opensAt_ = shown_ && now < opensAt_ + period_ ? opensAt_ + period_ : now + period_;
        shown_ = true;
    }

  private:
    MonotonicDuration period_;
    MonotonicTime opensAt_{};
    bool shown_ = false;
};

// The exhibition mode's patience: a wait for a key that has lasted it is answered with
// Return, as if someone had pressed it. A wait begins the first time the loop looks for a
// key the program waits for, and ends with a key, real or answered.
class UnattendedReturn {
  public:
    // nullopt: a wait is never answered.
    explicit UnattendedReturn(std::optional<MonotonicDuration> patience) : patience_(patience) {}

    // Called each time the loop looks for a key, at `now`, before it takes one.
    void polling(MonotonicTime now) {
        if (patience_ && !answerAt_) answerAt_ = now + *patience_;
    }
    // When the wait under way is to be answered; nullopt: none is under way, or never.
    std::optional<MonotonicTime> answerDue() const { return answerAt_; }
    // Called when a look found no key: true if Return is its answer.
    bool answers(MonotonicTime now) {
        if (!answerAt_ || now < *answerAt_) return false;
        answerAt_.reset();
        return true;
    }
    // Called when a look takes a real key: the next look begins a new wait.
    void keyCame() { answerAt_.reset(); }

  private:
    std::optional<MonotonicDuration> patience_;
    std::optional<MonotonicTime> answerAt_;
};

// The patience the exhibition mode's seconds give; nullopt for none.
inline std::optional<MonotonicDuration> patienceOf(std::optional<int> seconds) {
    if (!seconds) return std::nullopt;
    return std::chrono::seconds(*seconds);
}
