#pragma once
// The terminal the program was started from, its standard streams, and the local clock.
#include "display/device.h"

#include <string>
#include <string_view>

// Whether the program was started with standard output closed (it is on /dev/null now,
// so that no file or connection opened later takes its number).
bool startedWithoutStandardOutput();

// The user's home folder: $HOME where it is an absolute path, else the passwd entry's,
// as glib's g_get_home_dir does; "" when neither names one.
std::string homeFolder();

// Waits for one byte typed at the terminal, without waiting for a whole line; returns
// at once when standard input is no terminal, or not ours to read (the program runs in
// the background), when it closes, or when a terminating signal arrives.
void waitForTerminalKey();

// Writes to standard output, or standard error for a failure report, at once.
void writeToTerminal(std::string_view utf8, bool isError);

// The terminal's bell, where standard error is a terminal.
void ringTerminalBell();

// The local date and time of day, to the hundredth of a second.
LocalTime localTimeNow();

// Standard error sent to /dev/null while it lives, for libraries that talk there on
// their own (a sound library without a sound card says so in many lines).
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};
