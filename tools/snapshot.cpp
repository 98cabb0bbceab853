// cheque12-snapshot: runs the program on the headless device, with a chosen date, time of
// day and keys, and writes the screen after the N-th pattern or the contact screen.
#include "app/program.h"
#include "devices/headless/headless_device.h"
#include "display/key_codes.h"
#include "tools/frame_recorder.h"
#include "tools/raw_image.h"
#ifdef CHEQUE12_WITH_PNG
#include "devices/png/png_image.h"
#include "tools/pattern_icon.h"
#endif
#ifdef CHEQUE12_WITH_GIF
#include "tools/gif_animation.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

const char* const kUsage =
    "usage: cheque12-snapshot [--date YYYY-MM-DD] [--time HH:MM:SS.CC] [--keys K,K,...]\n"
    "                         [--pattern N] [--contact | --icon SIZE | --gif] OUTPUT\n"
    "  Writes the screen after the N-th pattern (default 1), or, with --contact, after\n"
    "  Space has brought up the contact screen following it. --keys are typed ahead, one\n"
    "  taken after each pattern (default: Return as often as needed). A key is a single\n"
    "  character or one of Return Space Esc Tab Backspace Home End Up Down Left Right PgUp\n"
    "  PgDn Insert Delete F1-F12.\n"
    "  OUTPUT ending in .raw gets the raw screen: the 16 palette entries as red, green and\n"
    "  blue levels 0-63 (48 bytes), then the 640 x 480 attributes, row by row; any other\n"
    "  name gets a PNG. --icon SIZE writes instead the program's SIZE x SIZE icon, the\n"
    "  pattern alone on a transparent ground. --gif writes an animated GIF of the N-th\n"
    "  pattern growing, held at the end, looping.\n";

struct TakeSnapshot {};

// The animation: the pattern grows as fast as the program draws it (300 passes a second),
// at 12.5 frames a second, then the finished pattern shows for three seconds.
constexpr int kPassesPerGifFrame = 24;
[[maybe_unused]] constexpr int kGifFrameCentiseconds = 8;
[[maybe_unused]] constexpr int kGifPauseCentiseconds = 300;

std::optional<std::string> keyNamed(const std::string& name) {
    static const std::map<std::string, std::string> named = {
        {"Return", "\r"},
        {"Space", " "},
        {"Esc", "\x1b"},
        {"Tab", "\t"},
        {"Backspace", "\b"},
        {"Home", scanCodeKey(scan_code::kHome)},
        {"Up", scanCodeKey(scan_code::kUp)},
        {"PgUp", scanCodeKey(scan_code::kPageUp)},
        {"Left", scanCodeKey(scan_code::kLeft)},
        {"Right", scanCodeKey(scan_code::kRight)},
        {"End", scanCodeKey(scan_code::kEnd)},
        {"Down", scanCodeKey(scan_code::kDown)},
        {"PgDn", scanCodeKey(scan_code::kPageDown)},
        {"Insert", scanCodeKey(scan_code::kInsert)},
        {"Delete", scanCodeKey(scan_code::kDelete)},
        {"F11", scanCodeKey(scan_code::kF11)},
        {"F12", scanCodeKey(scan_code::kF12)},
    };
    if (auto found = named.find(name); found != named.end()) return found->second;
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10) return scanCodeKey(scan_code::kF1 + n - 1);
    }
    if (name.size() == 1) return name;
    return std::nullopt;
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "cheque12-snapshot: " << message << "\n" << kUsage;
    std::exit(2);
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// iconSize 0: the whole screen.
bool writeScreen(const std::string& path, const Framebuffer& pixels, const Palette& palette,
                 int iconSize) {
    if (endsWith(path, ".raw") && iconSize == 0) return writeScreenRaw(path, pixels, palette);
#ifdef CHEQUE12_WITH_PNG
    if (iconSize > 0)
        return writeRgbaPng(path, iconSize, iconSize, patternIcon(pixels, palette, iconSize));
    return writeScreenPng(path, pixels, palette);
#else
    fail("this build writes only .raw files (it was built without libpng)");
#endif
}

} // namespace

int main(int argc, char** argv) {
    FrameRecorder device;
    int pattern = 1, iconSize = 0;
    bool contact = false, keysGiven = false, gif = false;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--date") {
            LocalTime& c = device.clock;
            if (std::sscanf(value().c_str(), "%d-%d-%d", &c.year, &c.month, &c.day) != 3)
                fail("--date wants YYYY-MM-DD");
        } else if (arg == "--time") {
            int h, m, s, cc = 0;
            if (std::sscanf(value().c_str(), "%d:%d:%d.%d", &h, &m, &s, &cc) < 3)
                fail("--time wants HH:MM:SS.CC");
            device.clock.hundredthsSinceMidnight = ((h * 60 + m) * 60 + s) * 100 + cc;
        } else if (arg == "--keys") {
            keysGiven = true;
            std::stringstream list(value());
            for (std::string name; std::getline(list, name, ',');) {
                auto key = keyNamed(name);
                if (!key) fail("unknown key " + name);
                device.typeKey(*key);
            }
        } else if (arg == "--pattern") {
            pattern = std::atoi(value().c_str());
            if (pattern < 1) fail("--pattern wants a number from 1");
        } else if (arg == "--icon") {
            iconSize = std::atoi(value().c_str());
            if (iconSize < 1 || iconSize > 1024) fail("--icon wants a size from 1 to 1024");
        } else if (arg == "--gif") {
#ifndef CHEQUE12_WITH_GIF
            fail("this build cannot write GIF files (it was built without giflib)");
#endif
            gif = true;
        } else if (arg == "--contact") {
            contact = true;
        } else if (arg.rfind("--", 0) == 0 || !output.empty()) {
            fail("unexpected " + arg);
        } else {
            output = arg;
        }
    }
    if (output.empty()) fail("no output file given");
    if (contact + (iconSize > 0) + gif > 1)
        fail("--contact, --icon and --gif are three different pictures");
    device.pattern = gif ? pattern : 0;
    device.passesPerFrame = kPassesPerGifFrame;
    if (!keysGiven) device.keys.assign(pattern - 1, "\r");

    // Stop at the N-th beep; for the contact screen, type Space there and stop when the
    // contact screen (the second poll after it) asks for its key.
    int pollsAfterSpace = -1;
    device.onBeep = [&] {
        if (device.beeps + 1 != pattern) return;
        if (!contact) {
            device.keepFrame(); // the finished pattern
            throw TakeSnapshot{};
        }
        device.keys.push_front(" ");
        pollsAfterSpace = 0;
    };
    device.onKeyPoll = [&] {
        if (pollsAfterSpace >= 0 && ++pollsAfterSpace == 2) {
            device.keepFrame(); // the contact screen
            throw TakeSnapshot{};
        }
    };

    try {
        runProgram(device);
    } catch (const TakeSnapshot&) {
#ifdef CHEQUE12_WITH_GIF
        if (gif) {
            Animation animation{device.palette, std::move(device.frames), kGifFrameCentiseconds,
                                kGifPauseCentiseconds};
            if (!writeGif(output, animation)) fail("cannot write " + output);
            return 0;
        }
#endif
        if (!writeScreen(output, device.frames.back(), device.palette, iconSize))
            fail("cannot write " + output);
        return 0;
    } catch (const ProgramEnded& ended) {
        fail("the program ended (status " + std::to_string(ended.status) + ") before the snapshot");
    } catch (const KeyScriptExhausted&) {
        fail("the keys ran out before the snapshot");
    }
}
