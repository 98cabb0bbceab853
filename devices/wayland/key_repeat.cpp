/*
 * Works out the repeats of one held key from times passed in, with no timer of its own: due()
 * tells when the next falls, and take() counts those passed.
 */
#include "devices/wayland/key_repeat.h"

#include <algorithm>

void KeyRepeat::setRate(std::int32_t perSecond, std::int32_t delayMilliseconds) {
    interval_ = perSecond > 0 ? MonotonicDuration(std::chrono::seconds(1)) / perSecond
                              : MonotonicDuration::zero();
    delay_ = std::chrono::milliseconds(std::max<std::int32_t>(0, delayMilliseconds));
}

void KeyRepeat::pressed(std::uint32_t key, bool repeats, MonotonicTime now) {
    if (!repeats) return; // a modifier: the key held goes on, as modified
    held_ = key;
    next_ = now + delay_;
}

void KeyRepeat::released(std::uint32_t key) {
    if (held_ == key) held_.reset();
}

std::optional<MonotonicTime> KeyRepeat::due() const {
    // A zero interval means repeating is off; stopping here also keeps take() from dividing by it.
    if (!held_ || interval_ == MonotonicDuration::zero()) return std::nullopt;
    return next_;
}

int KeyRepeat::take(MonotonicTime now, int most) {
    auto next = due();
    if (!next || now < *next) return 0;
    auto count = (now - *next) / interval_ + 1;
    // Moves on by the full count, so repeats beyond most are dropped. With a 40 ms interval, due
    // at 500 and asked at 590, count is 90 / 40 + 1 = 3 and the next falls at 620.
    next_ += count * interval_;
    return int(std::min<decltype(count)>(count, most));
}
