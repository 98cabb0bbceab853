#include "screen_files/pattern_icon.h"

#include <algorithm>

namespace {

// The cheque area is rows 186-398; the pattern grows from the middle of the screen.
constexpr int kSide = 212;
constexpr int kLeft = (kScreenWidth - kSide) / 2;
constexpr int kTop = 186;
// A small icon averages many screen pixels into one; the pattern's thin lines would fade
// to nothing at their true coverage, so coverage counts this many times over.
constexpr int kCoverageBoost = 3;

bool isPatternPoint(std::uint8_t attribute) {
    return attribute >= 1 && attribute <= 7; // the pattern's reds
}

} // namespace

std::vector<std::uint8_t> patternIcon(const Framebuffer& pixels, const Palette& palette, int size) {
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 0);
    // Each icon pixel covers a block of the square, at least one screen pixel.
    auto blockStart = [size](int i) { return i * kSide / size; };
    auto blockEnd = [&](int i) { return std::max(blockStart(i) + 1, (i + 1) * kSide / size); };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int sum[3] = {0, 0, 0}, points = 0, area = 0;
            for (int sy = blockStart(y); sy < blockEnd(y); ++sy) {
                for (int sx = blockStart(x); sx < blockEnd(x); ++sx) {
                    ++area;
                    std::uint8_t a = pixels[(kTop + sy) * kScreenWidth + kLeft + sx];
                    if (!isPatternPoint(a)) continue;
                    ++points;
                    sum[0] += palette[a].red, sum[1] += palette[a].green, sum[2] += palette[a].blue;
                }
            }
            if (points == 0) continue;
            std::uint8_t* out = &rgba[(std::size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(sum[c] * 255 / (63 * points));
            out[3] = std::uint8_t(std::min(255, points * 255 * kCoverageBoost / area));
        }
    }
    return rgba;
}
