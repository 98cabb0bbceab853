#pragma once
// The devices' two clocks of drawing, kept free of any clock so tests can drive them:
// the pace of the pattern's passes and the gate that lets a picture out at most once a
// display refresh. Both are given the monotonic time; the wall clock never enters.
#include <algorithm>
#include <chrono>
#include <optional>

using MonotonicTime = std::chrono::steady_clock::time_point;
using MonotonicDuration = std::chrono::steady_clock::duration;

inline constexpr MonotonicDuration kPassPeriod = std::chrono::nanoseconds(1'000'000'000 / 300);
// Passes late by up to this much are made up for; after a longer stall the drawing goes
// on at its pace without rushing.
inline constexpr MonotonicDuration kCatchUpLimit = 10 * kPassPeriod;

// The monotonic clock a device paces its drawing by, and its sleep: the real one, or a
// pretend one in tests, so the device's own loop can be run through a second at once.
class PaceClock {
  public:
    virtual ~PaceClock() = default;
    virtual MonotonicTime now() = 0;
    // Returns at `when`, or at once if that has passed.
    virtual void sleepUntil(MonotonicTime when) = 0;
};
// std::chrono::steady_clock, with relative sleeps.
PaceClock& realPaceClock();

// Passes at a steady rate. A pass that comes late by up to catchUpLimit (a present that
// waited for the display) is made up for by the next ones; after a longer stall (the
// program stopped, the machine suspended) the drawing goes on from now at its pace,
// without a burst of passes to catch up.
class PassPacer {
  public:
    PassPacer(MonotonicDuration period, MonotonicDuration catchUpLimit)
        : period_(period), catchUpLimit_(catchUpLimit) {}

    // Called as a pass ends at `now`: when the next one may begin (now or later).
    MonotonicTime nextPassAt(MonotonicTime now);
    // Whether, at `now`, the pass after the one begun last is due already: the drawing is
    // catching up, and the passes due come back to back.
    bool behindAt(MonotonicTime now) const { return started_ && next_ + period_ <= now; }

  private:
    MonotonicDuration period_;
    MonotonicDuration catchUpLimit_;
    MonotonicTime next_{};
    bool started_ = false;
};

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
// Return, as if someone had pressed it. A wait is the run of key polls that find no key;
// it begins with the first of them and ends with a key, real or answered.
class UnattendedReturn {
  public:
    // nullopt: a wait is never answered.
    explicit UnattendedReturn(std::optional<MonotonicDuration> patience) : patience_(patience) {}

    // Called by a key poll before it looks for keys, at `now`.
    void polling(MonotonicTime now) {
        if (patience_ && !answerAt_) answerAt_ = now + *patience_;
    }
    // When the wait under way is to be answered; nullopt: none is under way, or never.
    std::optional<MonotonicTime> answerDue() const { return answerAt_; }
    // Called by a key poll that found no key: true if Return is its answer.
    bool answers(MonotonicTime now) {
        if (!answerAt_ || now < *answerAt_) return false;
        answerAt_.reset();
        return true;
    }
    // Called when a poll takes a real key: the next poll begins a new wait.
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
