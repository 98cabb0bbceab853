#pragma once
// The desktop device, for the program's entry: it keeps SDL out of everything else.
#include "app/command_line.h"
#include "display/device.h"

#include <memory>

// A window showing the picture, its keyboard, the sound card for the beep, the local
// clock and the terminal the program was started from. Nothing is opened until the
// program asks for the display.
std::unique_ptr<Device> makeDesktopDevice(const DesktopOptions& options = {});
