#pragma once
// The beep after each pattern, as samples any sound output can play.
#include <cstdint>
#include <vector>

inline constexpr double kBeepSeconds = 0.2;
inline constexpr double kBeepHertz = 800.0;

// The beep's samples at this rate, mono: a sine that swells in and dies away, so it
// starts and ends without a click.
std::vector<std::int16_t> beepTone(int sampleRate);
