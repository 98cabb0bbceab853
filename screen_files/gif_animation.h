#pragma once
// An animated GIF of the screen: a 16-colour global palette (the program's), the first
// frame whole, then for each frame only the rectangle that changed, its unchanged pixels
// see-through where a colour is free to mark them; the last frame held, the whole looping.
#include "display/device.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Animation {
    Palette palette;
    std::vector<Framebuffer> frames; // whole screens, in order
    int frameCentiseconds = 8;       // how long each frame shows
    int pauseCentiseconds = 300;     // how long the last one shows before it starts again
    std::string reference;           // the cheque's, carried in a comment
};

// The file's bytes; empty if giflib failed. A comment names the cheque and the program.
std::vector<std::uint8_t> encodeGif(const Animation& animation);
std::string gifComment(std::string_view reference);

// The GIF read back: each frame drawn over the ones before it, as a viewer shows them.
struct GifPlayback {
    Palette palette;                 // the global colour table, at the program's 6-bit levels
    int globalColours = 0;
    bool loops = false;
    std::vector<Framebuffer> frames; // the screen after each frame
    std::vector<int> delays;         // centiseconds
    std::vector<int> areas;          // pixels each frame's rectangle covers
    std::string comment;             // the comment's text
};
// An empty playback when the file cannot be read as a 640 x 480 GIF.
GifPlayback readGif(const std::string& path);
