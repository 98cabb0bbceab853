/*
 * Checks the GIF encoder by round trip: an animation is encoded, written to a temporary file, read
 * back, and its frames, delays, palette and comment are compared with what went in. One test takes
 * its frames from a real run of the program. Another builds tiny animations by hand to reach
 * repeated frames and a full palette. The last feeds the reader files it has to turn down. The
 * fixture owns the file's path, so each test writes and reads the same place.
 */
#include "screen_files/gif_animation.h"

#include "app/version.h"
#include "screen_files/file_output.h"

#include "tools/screen_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// True when the file was written: writeFileWhole answers with an empty string on success and with
// a message otherwise.
bool writeGif(const std::string& path, const Animation& animation) {
    return writeFileWhole(path, encodeGif(animation)).empty();
}

class GifAnimation : public ::testing::Test {
  protected:
    // mkstemp fills in the X's in place, so the name must be a writable array. It also creates and
    // opens the file. Only the name is wanted here, so the descriptor is closed at once.
    void SetUp() override {
        char name[] = "/tmp/cheque12-gif-test.XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

// The GIF shows each frame of the animation as it was, and ends on the screen itself.
TEST_F(GifAnimation, PlaysBackThePatternGrowingAndEndsOnTheScreen) {
    ScreenRequest request;
    // The time of day counts hundredths of a second: 12 * 360000 is 12:00:00.00, the time in the
    // comment text given to the animation below.
    request.cheque = {2026, 12, 24, 12 * 360000, 1};
    request.passesPerFrame = 24;
    auto run = runToScreen(request);
    ASSERT_TRUE(std::holds_alternative<RunScreens>(run));
    RunScreens& screens = std::get<RunScreens>(run);
    ASSERT_GT(screens.frames.size(), 10u);
    const int frameCount = int(screens.frames.size());
    // Copied before the frames are moved into the animation, which leaves nothing dependable in
    // screens.frames. Later checks compare with this copy or with animation.frames.
    const Framebuffer finished = screens.frames.back();
    const Palette palette = screens.palette;
    Animation animation{palette, std::move(screens.frames), 8, 300, "2026-12-24T12:00:00.00/1"};
    ASSERT_TRUE(writeGif(path_, animation));

    GifPlayback playback = readGif(path_);
    // Stops the test here if nothing was read, as back() and front() below need at least one
    // frame.
    ASSERT_FALSE(playback.frames.empty()) << "not readable as a 640 x 480 GIF";
    EXPECT_EQ(playback.globalColours, 16);
    EXPECT_TRUE(playback.loops);
    EXPECT_EQ(playback.comment, "cheque12: 2026-12-24T12:00:00.00/1\nSoftware: cheque12 " + std::string(kVersion));
    for (int a = 0; a < kAttributeCount; ++a) {
        EXPECT_EQ(playback.palette[a].red, palette[a].red) << a;
        EXPECT_EQ(playback.palette[a].green, palette[a].green) << a;
        EXPECT_EQ(playback.palette[a].blue, palette[a].blue) << a;
    }
    EXPECT_TRUE(playback.frames.back() == finished) << "the last frame is not the screen";
    // Every pass of 24 changes the growing pattern, so each frame is there, as it was.
    ASSERT_EQ(int(playback.frames.size()), frameCount);
    for (int i = 0; i < frameCount; ++i)
        EXPECT_TRUE(playback.frames[i] == animation.frames[i]) << "frame " << i;
    // The first image has nothing before it to build on and covers the whole screen. Those after
    // it cover only an area around what changed.
    EXPECT_EQ(playback.areas.front(), kScreenWidth * kScreenHeight);
    for (int i = 1; i < frameCount; ++i)
        EXPECT_LT(playback.areas[i], kScreenWidth * kScreenHeight / 2) << "frame " << i << " is not just the change";
    EXPECT_EQ(playback.delays.back(), 300);
    for (int i = 0; i + 1 < frameCount; ++i) EXPECT_EQ(playback.delays[i], 8) << i;
    EXPECT_LT(std::filesystem::file_size(path_), 200'000u);
}

// Small fixtures for what a real pattern does not show: frames that change nothing, and
// pictures using all 16 colours, where no colour is free to stand for "unchanged".
TEST_F(GifAnimation, FramesThatChangeNothingShowTheOneBeforeLonger) {
    struct Case {
        const char* name;
        bool allColours;
        std::vector<int> frameChanges; // frame i sets the pixel at (changes[i], 100); -1: no change
        std::vector<int> delays;       // of the images in the file
    };
    // A repeated frame adds its time to the image before it. In the second case frames 0 and 1 are
    // alike and give 5 + 5 = 10, then frame 2 and its repeat, the last frame with the long pause,
    // give 5 + 100 = 105.
    const Case cases[] = {
        {"each frame changes", false, {-1, 10, 20}, {5, 5, 100}},
        {"repeats in the middle and at the end", false, {-1, -1, 10, -1}, {10, 105}},
        {"a single frame", false, {-1}, {100}},
        {"all sixteen colours in use", true, {-1, 10, -1, 630}, {5, 10, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animation animation;
        animation.frameCentiseconds = 5;
        animation.pauseCentiseconds = 100;
        for (int a = 0; a < kAttributeCount; ++a) animation.palette[a] = {std::uint8_t(a * 4), 0, std::uint8_t(63 - a * 4)};
        auto frame = std::make_unique<Framebuffer>();
        frame->fill(0);
        // The first sixteen pixels of the top row take one colour each, so every palette entry is
        // in use from the first frame on.
        if (c.allColours)
            for (int a = 0; a < kAttributeCount; ++a) (*frame)[a] = std::uint8_t(a);
        for (int change : c.frameChanges) {
            // The same buffer is drawn on from frame to frame, so earlier pixels stay set, and
            // push_back stores a copy of its present state.
            if (change >= 0) (*frame)[100 * kScreenWidth + change] = 9;
            animation.frames.push_back(*frame);
        }
        ASSERT_TRUE(writeGif(path_, animation));
        GifPlayback playback = readGif(path_);
        EXPECT_EQ(playback.delays, c.delays);
        ASSERT_FALSE(playback.frames.empty());
        // Only the last frames are compared, since merged repeats leave fewer images in the file
        // than frames in the animation.
        EXPECT_TRUE(playback.frames.back() == animation.frames.back());
    }
}

// Covers a path that does not exist and a file that begins with a proper GIF signature but has no
// usable content after it.
TEST_F(GifAnimation, AFileThatCannotBeReadGivesNoFrames) {
    EXPECT_TRUE(readGif("/nonexistent-folder/pattern.gif").frames.empty());
    std::ofstream(path_) << "GIF89a, and then nothing";
    EXPECT_TRUE(readGif(path_).frames.empty());
}

} // namespace
