#pragma once
// The program's keys: one code page 437 byte, or for a key without a character a zero byte
// followed by the PC keyboard's scan code. Every device hands its keys over in this form.
#include <string>

// Keys typed ahead wait in a queue of this many, as a PC keyboard buffer holds; the
// keys typed while it is full are lost.
inline constexpr int kTypeAheadLimit = 15;

namespace scan_code {
inline constexpr int kF1 = 59; // F1 to F10 follow on: 59 to 68
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;

// The scan codes of the letter keys, a to z, as Alt with a letter gives them.
inline constexpr int kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
} // namespace scan_code

// The two-byte key of a key that has no character.
inline std::string scanCodeKey(int scanCode) {
    return std::string{'\0', static_cast<char>(scanCode)};
}
