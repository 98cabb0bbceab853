#pragma once
// What the program needs of Windows besides its window: the console it was started from,
// Ctrl+C there, the local clock, and the pictures folder PrintScreen saves into.
#include "display/device.h"

#include <windows.h>

#include <string>
#include <string_view>

// The program is a windowed one, so Windows gives it no console of its own. Started from
// a console, it writes there (unless its output goes to a file or pipe already); started
// from the desktop, its messages go nowhere.
void useParentConsole();

// Writes to standard output, or standard error for a failure report, at once.
void writeToConsole(std::string_view utf8, bool isError);

// Ctrl+C, Ctrl+Break or the console closing are noted, and `wake` is set so that a wait
// for window messages sees it at once; nullptr: nothing to set any more.
void watchConsoleInterrupts(HANDLE wake);
// Whether the console has asked the program to end.
bool consoleInterrupted();

// The local date and time of day, to the hundredth of a second.
LocalTime localTimeNow();

// The user's Pictures folder, as Windows knows it (made if it is missing); "" if it has none.
std::wstring picturesFolder();

// Saves the picture into folder as cheque12-YYYY-MM-DD-HHMMSS.png, or with -2, -3 ... added
// where that name is taken, never over another file; the PNG names the cheque by its
// reference. Returns the line telling the user where it went, or why it could not be saved.
std::string savePicture(const std::wstring& folder, const Framebuffer& pixels,
                        const Palette& palette, const std::string& reference);

// UTF-16 and UTF-8, for Windows' names and our messages.
std::string utf8From(const std::wstring& text);
std::wstring wideFrom(std::string_view utf8);
