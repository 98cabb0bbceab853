#pragma once
// The one door between the Screen and the outside world. The Screen keeps the whole
// picture itself; a device only shows it and supplies keys, time and sound. The devices
// live in devices/: SDL for the desktop, headless for tests and tools, web for browsers.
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

// What present() shows. `version` grows with every change to pixels or palette, so a
// device can tell an unchanged picture from a changed one without comparing it, and the
// rows whose version is newer than the one it showed are the only ones that can differ.
struct Picture {
    const Framebuffer& pixels;
    const Palette& palette;
    std::uint64_t version;
    const RowVersions& rowVersions;
};

// The one way the program ends, whoever ends it (Esc, a failure, the window's close
// button, a signal): this is thrown and unwinds to main, which returns `status`. The
// devices give the display back in their destructors on the way.
struct ProgramEnded {
    int status;
    int signal = 0; // the terminating signal that ended it, 0 for none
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

class Device {
  public:
    virtual ~Device() = default;

    // Asked once at start-up, before any mode is set: true if the display cannot show colour.
    virtual bool isMonochrome() = 0;
    // Called by setMode: makes the 640 x 480 picture visible; false if the display cannot.
    virtual bool openDisplay() = 0;
    // Called whenever the program pauses: after each pattern pass, on every key poll,
    // before a failure report waits. Shows the picture if it changed since last shown.
    virtual void present(const Picture& picture) = 0;
    // Called after each pattern pass (after present): may wait, to pace the drawing.
    virtual void endOfPass() = 0;
    // Called by every key poll: the oldest waiting key, "" when none is waiting. A key is
    // one code page 437 byte, or a zero byte followed by the key's scan code.
    virtual std::string takeKey() = 0;
    // Called by a failure report: waits for one key if a key can come at all.
    virtual void waitForAnyKey() = 0;
    // Called once for every cheque, after its face is drawn and before its pattern.
    virtual void chequeBegun(const ChequeShown& cheque) = 0;
    // Called once the contact screen is drawn, before it waits for its key: its text, in
    // code page 437, a line for each row. Only a device that reads the screen out needs it.
    virtual void contactScreenShown(std::string_view /*text*/) {}
    // Called once after each finished pattern.
    virtual void beep() = 0;
    // Called for the date and the time of day.
    virtual LocalTime localTime() = 0;
    // Called for text shown while no graphics mode is set, and for failure reports.
    virtual void writeTerminal(std::string_view utf8, bool isError) = 0;
    // Any call may end the program instead of returning, by throwing ProgramEnded.
};
