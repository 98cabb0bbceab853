#pragma once
// The terminal the program was started from, and the local clock.
#include "display/device.h"

#include <string_view>

// Waits for one byte typed at the terminal, without waiting for a whole line; returns
// at once when standard input is no terminal, when it closes, or when a terminating
// signal arrives.
void waitForTerminalKey();

// Writes to standard output, or standard error for a failure report, at once.
void writeToTerminal(std::string_view utf8, bool isError);

// The terminal's bell, where standard error is a terminal.
void ringTerminalBell();

// The local date and time of day, to the hundredth of a second.
LocalTime localTimeNow();
