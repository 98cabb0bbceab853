#pragma once
// What an output's name asks for, by its ending, in capitals or not.
#include <algorithm>
#include <cctype>
#include <string_view>

inline bool hasEnding(std::string_view path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), path.end() - std::ptrdiff_t(ending.size()),
                      [](char a, char b) {
                          return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
                      });
}

// The tools write PNG, GIF, PDF and raw screens, never JPEG: bytes of another format under
// such a name would be taken for a photo.
inline bool namesJpeg(std::string_view path) {
    return hasEnding(path, ".jpg") || hasEnding(path, ".jpeg");
}

inline constexpr const char* kNoJpeg =
    "this tool writes no JPEG: name OUTPUT .png (or .pdf, .gif, .raw)";
