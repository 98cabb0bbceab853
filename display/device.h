#pragma once
// What the Screen and the hosts that show it share: the picture's size, pixels and
// palette, the beep's tone, the cheque shown; and the Device, the Screen's one door to the
// machine. The Screen keeps the whole picture itself; a host reads it and shows it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kAttributeCount = 16;

using Framebuffer =
    std::array<std::uint8_t, kScreenWidth * kScreenHeight>; // attributes, row by row
struct Rgb6 {
    std::uint8_t red, green, blue; // levels 0-63
    bool operator==(const Rgb6&) const = default;
};
using Palette = std::array<Rgb6, kAttributeCount>;

// A 6-bit colour level (0-63) as the 8-bit level (0-255) screens and files take.
constexpr std::uint8_t eightBitLevel(std::uint8_t level) {
    return std::uint8_t(level * 255 / 63);
}

// The beep every device plays after a pattern: a short tone whose edges swell in and die
// away, so that it starts and ends without a click.
inline constexpr double kBeepSeconds = 0.2;
inline constexpr double kBeepHertz = 800.0;
inline constexpr double kBeepVolume = 0.25;      // of full scale: clearly heard, not startling
inline constexpr double kBeepEdgeSeconds = 0.02; // the swell at each end

// For each pixel row, the picture's version when it last changed.
using RowVersions = std::array<std::uint64_t, kScreenHeight>;

// The picture a host shows. `version` grows with every change to pixels or palette, so a
// host can tell an unchanged picture from a changed one without comparing it, and the
// rows whose version is newer than the one it showed are the only ones that can differ.
struct Picture {
    const Framebuffer& pixels;
    const Palette& palette;
    std::uint64_t version;
    const RowVersions& rowVersions;
};

// How the program ended: the exit status, and the terminating signal that ended it (0 for
// none), which a host's main dies of so that whoever started it sees why.
struct ProgramEnded {
    int status;
    int signal = 0;
};

struct LocalTime {
    int year, month, day;        // the calendar date
    int hundredthsSinceMidnight; // time of day, 0 to 8,639,999
};

// The cheque on the screen, as a device may name it: its reference (the text that lets
// anyone draw it again) and what is printed on it.
struct ChequeShown { // the texts in code page 437, as printed
    std::string reference; // e.g. "2026-12-24T12:34:56.78/3"
    std::string payee, amountInWords, penceInWords, amountInFigures, date;
};

// What the program asks of the machine it runs on while it steps: the display, the
// clock and the terminal. Everything else (showing the picture, keys, the beep, the pace)
// is the host's, which advances the program and reads its Screen. The devices live in
// devices/, a folder each: sdl/ the desktop's window through SDL (under X it sends the
// picture as Xlib images of its own), wayland/ the desktop's own window under Wayland,
// without SDL's video, x11/ the X screensaver in a window someone else made, win32/ the
// Windows program and screensaver, web/ the browser's page, headless/ the tools and
// tests, which show nothing.
class Device {
  public:
    virtual ~Device() = default;

    // True if the display cannot show colour.
    virtual bool isMonochrome() = 0;
    // Makes the 640 x 480 picture visible, or says on the terminal why it cannot, and
    // gives false.
    virtual bool openDisplay() = 0;
    // The local date and time of day now.
    virtual LocalTime localTime() = 0;
    // Text shown while no graphics mode is set, and failure reports.
    virtual void writeTerminal(std::string_view utf8, bool isError) = 0;
};
