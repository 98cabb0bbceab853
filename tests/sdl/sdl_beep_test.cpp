/*
 * Checks the samples beepTone() makes at three sample rates: their number, the quiet start and
 * end, the height of the wave and its pitch. Expected lengths are worked out from the rate, so the
 * same tests fit all three.
 */
#include "devices/beep/sdl_beep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class BeepTone : public ::testing::TestWithParam<int> {};

TEST_P(BeepTone, LastsAFifthOfASecond) {
    int rate = GetParam();
    EXPECT_EQ(beepTone(rate).size(), static_cast<std::size_t>(std::lround(0.2 * rate)));
}

TEST_P(BeepTone, StartsAndEndsInSilenceWithoutAClick) {
    auto tone = beepTone(GetParam());
    // The loop below reads 20 samples from either end, so a tone too short for that must stop the
    // test here.
    ASSERT_GT(tone.size(), 100u);
    EXPECT_EQ(tone.front(), 0);
    EXPECT_EQ(tone.back(), 0);
    // The swell: the first and last few samples stay far below the tone's full height.
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_LT(std::abs(tone[i]), 1000) << "sample " << i;
        EXPECT_LT(std::abs(tone[tone.size() - 1 - i]), 1000) << "sample from the end " << i;
    }
}

TEST_P(BeepTone, IsAModerate800HertzTone) {
    int rate = GetParam();
    auto tone = beepTone(rate);
    auto [low, high] = std::minmax_element(tone.begin(), tone.end());
    EXPECT_GT(*high, 6000);  // heard clearly...
    EXPECT_LT(*high, 12000); // ...without being loud
    EXPECT_LT(*low, -6000);
    // Each cycle rises through zero once, so 800 Hz for 0.2 seconds gives about 160 crossings at
    // any of the rates.
    int upwardCrossings = 0;
    for (std::size_t i = 1; i < tone.size(); ++i)
        if (tone[i - 1] < 0 && tone[i] >= 0) ++upwardCrossings;
    EXPECT_NEAR(upwardCrossings, 800 * 0.2, 2);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, BeepTone, ::testing::Values(22050, 44100, 48000));

} // namespace
