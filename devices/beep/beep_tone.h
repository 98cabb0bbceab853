#pragma once
// The beep after each pattern, as samples any sound output can play.
#include "display/device.h" // the beep's tone, shared with the page

#include <cstdint>
#include <vector>

// The beep's samples at this rate, mono: a sine that swells in and dies away, so it
// starts and ends without a click.
std::vector<std::int16_t> beepTone(int sampleRate);
