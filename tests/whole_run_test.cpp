#include "test_support.h"
#ifdef CHEQUE12_WITH_LIBPNG
#include "screen_files/png_image.h"
#endif

#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(); // AddressSanitizer's runtime
#endif

namespace {

// Bytes the program holds on the heap right now.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Runs the whole program on the headless device with the reference date and time.
struct WholeRun : CycleRun {
    WholeRun() { device.clock = {2026, 12, 24, 4529678}; } // 12:34:56.78
};

// The reference images were made by cheque12-snapshot with --date 2026-12-24
// --time 12:34:56.78 (and --contact), and checked by eye.
void expectScreenMatches(const Screen& screen, const char* file) {
#ifndef CHEQUE12_WITH_LIBPNG
    // Built for another machine without its libpng: there the same pictures are compared
    // byte for byte with this machine's instead (tests/cross).
    (void)screen;
    GTEST_SKIP() << "no libpng to read " << file;
#else
    auto reference = readScreenPng(std::string(CHEQUE12_TEST_DATA) + "/" + file);
    ASSERT_TRUE(reference) << file;
    EXPECT_EQ(screen.palette(), reference->palette);
    int differing = 0;
    for (std::size_t i = 0; i < reference->pixels.size(); ++i) {
        differing += screen.pixels()[i] != reference->pixels[i];
    }
    EXPECT_EQ(differing, 0) << file;
#endif
}

TEST(WholeRun, FirstPatternMatchesTheReferenceImage) {
    WholeRun r;
    r.stopAtBeep = 1;
    EXPECT_EQ(r.run(), std::nullopt);
    expectScreenMatches(r.screen, "first_pattern.png");
}

TEST(WholeRun, ContactScreenMatchesTheReferenceImage) {
    WholeRun r;
    r.keys = {" "};
    r.stopAtContactScreen = true;
    EXPECT_EQ(r.run(), std::nullopt);
    expectScreenMatches(r.screen, "contact_screen.png");
}

// Two thousand cycles with every kind of key but Esc, then Esc: the run ends cleanly and
// holds no more memory at the end than after its first cycles.
TEST(WholeRun, TwoThousandCyclesUseUpNothing) {
    constexpr int kCycles = 2000;
    const std::string keys[] = {"\r",
                                "a",
                                "Z",
                                "5",
                                "\t",
                                std::string("\0;", 2),
                                std::string("\0H", 2),
                                std::string("\0\x85", 2),
                                " "};
    std::mt19937 pick(12345);
    WholeRun r;
    for (int cycle = 1; cycle < kCycles; ++cycle) {
        const std::string& key = keys[pick() % std::size(keys)];
        r.keys.push_back(key);
        if (key == " ")
            r.keys.push_back(keys[pick() % (std::size(keys) - 1)]); // on the contact screen
    }
    r.keys.push_back("\x1b");

    std::size_t heapAfterWarmUp = 0, heapAtLastPattern = 0;
    r.onBeep = [&] {
        if (r.beeps == 10) heapAfterWarmUp = heapInUse();
        if (r.beeps == kCycles) heapAtLastPattern = heapInUse();
    };
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.beeps, kCycles);
    EXPECT_LE(heapAtLastPattern, heapAfterWarmUp + 1024);
}

} // namespace
