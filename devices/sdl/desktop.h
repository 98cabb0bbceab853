#pragma once
// The desktop device, for the program's entry: it keeps SDL out of everything else.
#include "display/device.h"

#include <memory>

// How the user asked the desktop device to show the picture.
struct DesktopOptions {
    bool fullscreen = true; // false: start in a window (Alt+Enter switches either way)
    bool useRenderer = false; // present through SDL's renderer (GPU) rather than the window surface
    bool verbose = false;   // say on stderr how the picture is presented
};

// A window showing the picture, its keyboard, the sound card for the beep, the local
// clock and the terminal the program was started from. Nothing is opened until the
// program asks for the display.
std::unique_ptr<Device> makeDesktopDevice(const DesktopOptions& options = {});
