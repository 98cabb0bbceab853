#pragma once
// The Windows device: a window showing the picture as an 8-bit DIB, its keyboard, the
// beep through waveOut, the local clock and the console the program was started from.
// The same device is the screensaver, full screen or in the settings' preview window.
#include "app/command_line.h"
#include "app/program.h"
#include "display/device.h"

#include <windows.h>

#include <memory>

struct Win32Options {
    DesktopOptions desktop;
    // program: the demonstration as a person uses it. screensaver: full screen on top of
    // everything, silent, each finished pattern held a while before the next cheque (the
    // exhibition mode's Return), and any key, click or move of the mouse ends it.
    // preview: the same inside previewParent, for as long as that window lives.
    enum class Role { program, screensaver, preview } role = Role::program;
    HWND previewParent = nullptr;
};

// A finished pattern stays this long on the screensaver before the next cheque.
inline constexpr int kScreensaverHoldSeconds = 10;

// Runs the program in its window until it ends; the status to exit with. Nothing is
// opened until the program asks for the display.
int runOnWindows(const Win32Options& options, const std::optional<ChequeReference>& replay = std::nullopt);
