#include "devices/sdl/sdl_device.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The desktop device in the frame loop, on SDL's invisible "dummy" display: the program
// draws and shows its pattern, and the window's close button, pushed from another thread
// as the window system would send it, ends it at once with status 0. The loop's timing
// itself is tested on a pretend clock (frame_loop_test.cpp); here only wide bounds.
TEST(SdlDeviceLoop, DrawsInTheFrameLoopAndEndsWhenTheWindowCloses) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlDevice device(DesktopOptions{.fullscreen = false, .mute = true});
    Program program(device);
    std::thread closer([] {
        std::this_thread::sleep_for(300ms);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    auto began = std::chrono::steady_clock::now();
    ProgramEnded ended = runFrameLoop(program, device, realPaceClock());
    auto took = std::chrono::steady_clock::now() - began;
    closer.join();
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_LT(took, 10s);
    EXPECT_GE(device.presentsMade(), 1);
    // No more presents than refreshes, however slow the machine.
    auto refreshes = std::chrono::duration_cast<std::chrono::microseconds>(took) / 16667us + 2;
    EXPECT_LE(device.presentsMade(), refreshes);
}

} // namespace
