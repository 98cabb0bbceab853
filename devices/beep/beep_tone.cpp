/*
 * Computes the beep as 16-bit samples, a sine wave multiplied by a volume envelope that rises and
 * falls symmetrically at the two ends.
 */
#include "devices/beep/beep_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::vector<std::int16_t> beepTone(int sampleRate) {
    const int count = static_cast<int>(std::lround(kBeepSeconds * sampleRate));
    // At least one sample, so the division below stays defined at very low rates.
    const double edge = std::max(1.0, kBeepEdgeSeconds * sampleRate);
    std::vector<std::int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        // Raised-cosine edges: 0 at the first and last sample, 1 in the middle.
        double fromEnd = std::min(i, count - 1 - i) / edge;
        double envelope = fromEnd >= 1 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd);
        double wave = std::sin(2 * std::numbers::pi * kBeepHertz * i / sampleRate);
        samples[i] = static_cast<std::int16_t>(std::lround(32767 * kBeepVolume * envelope * wave));
    }
    return samples;
}
