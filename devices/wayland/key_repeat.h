#pragma once
// A held key's repeats. Under Wayland the compositor only says how fast keys repeat
// (wl_keyboard.repeat_info); the window makes the repeats itself: the first once the key
// has been held for the delay, then `rate` a second until it is let go. Free of any clock
// (the times are handed in), so that the window can wait for the next one as for any
// other deadline, and tests can drive it.
#include "app/pass_pace.h"

#include <cstdint>
#include <optional>

class KeyRepeat {
  public:
    // Characters a second (0: keys do not repeat) and the delay before the first, in
    // milliseconds.
    void setRate(std::int32_t perSecond, std::int32_t delayMilliseconds);

    // `key` went down at `now`; it repeats if `repeats`, in place of any key held before.
    // One that does not (a modifier) leaves the key held repeating.
    void pressed(std::uint32_t key, bool repeats, MonotonicTime now);
    // `key` went up: its repeats end; another key's go on.
    void released(std::uint32_t key);
    // The window lost the keyboard, or the keymap changed: no key repeats.
    void stop() { held_.reset(); }

    // When the next repeat falls due; nullopt while none will.
    std::optional<MonotonicTime> due() const;
    // The key held, while it repeats.
    std::optional<std::uint32_t> heldKey() const { return held_; }
    // How many repeats have fallen due by `now` since the last call: each counts once. A
    // window kept from looking for a long while gets at most `most`, not a flood.
    int take(MonotonicTime now, int most);

  private:
    // Until the compositor says (one older than repeat_info never does), the X server's
    // own defaults: 25 a second after 660 ms.
    MonotonicDuration interval_ = std::chrono::milliseconds(40); // zero: no repeats
    MonotonicDuration delay_ = std::chrono::milliseconds(660);
    std::optional<std::uint32_t> held_;
    MonotonicTime next_{};
};
