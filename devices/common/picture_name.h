#pragma once
// The names PrintScreen gives its pictures, on the desktop and on Windows alike: the date
// and time the picture was saved, "cheque12-2026-12-24-123456.png", and from the second
// try on a number, "cheque12-2026-12-24-123456-2.png", so that no file is written over.
#include <cstdio>
#include <string>

// The tries a save makes before it says every name is taken.
inline constexpr int kMostPictureNames = 1000;

// The name of the `attempt`-th try (the first is 1).
inline std::string pictureFileName(int year, int month, int day, int hour, int minute, int second,
                                   int attempt) {
    char name[96], number[16] = "";
    if (attempt > 1) std::snprintf(number, sizeof number, "-%d", attempt);
    std::snprintf(name, sizeof name, "cheque12-%04d-%02d-%02d-%02d%02d%02d%s.png", year, month, day,
                  hour, minute, second, number);
    return name;
}
