// cheque12-snapshot: runs the program on the headless device, with a chosen date, time of
// day and keys, and writes the screen as a PNG after the N-th pattern or the contact screen.
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "display/headless_device.h"
#include "display/screen.h"
#include "tools/png_image.h"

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
    "                         [--pattern N] [--contact] OUTPUT.png\n"
    "  Writes the screen after the N-th pattern (default 1), or, with --contact, after\n"
    "  Space has brought up the contact screen following it. --keys are typed ahead, one\n"
    "  taken after each pattern (default: Return as often as needed). A key is a single\n"
    "  character or one of Return Space Esc Tab Backspace Home End Up Down Left Right PgUp\n"
    "  PgDn Insert Delete F1-F12.\n";

struct TakeSnapshot {};

std::optional<std::string> keyNamed(const std::string& name) {
    auto extended = [](int code) { return std::string{'\0', char(code)}; };
    static const std::map<std::string, std::string> named = {
        {"Return", "\r"},        {"Space", " "},           {"Esc", "\x1b"},
        {"Tab", "\t"},           {"Backspace", "\b"},      {"Home", extended(71)},
        {"Up", extended(72)},    {"PgUp", extended(73)},   {"Left", extended(75)},
        {"Right", extended(77)}, {"End", extended(79)},    {"Down", extended(80)},
        {"PgDn", extended(81)},  {"Insert", extended(82)}, {"Delete", extended(83)},
        {"F11", extended(133)},  {"F12", extended(134)},
    };
    if (auto found = named.find(name); found != named.end()) return found->second;
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 10) return extended(58 + n);
    }
    if (name.size() == 1) return name;
    return std::nullopt;
}

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "cheque12-snapshot: " << message << "\n" << kUsage;
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    HeadlessDevice device;
    int pattern = 1;
    bool contact = false, keysGiven = false;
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
        } else if (arg == "--contact") {
            contact = true;
        } else if (arg.rfind("--", 0) == 0 || !output.empty()) {
            fail("unexpected " + arg);
        } else {
            output = arg;
        }
    }
    if (output.empty()) fail("no output file given");
    if (!keysGiven) device.keys.assign(pattern - 1, "\r");

    // Stop at the N-th beep; for the contact screen, type Space there and stop when the
    // contact screen (the second poll after it) asks for its key.
    int pollsAfterSpace = -1;
    device.onBeep = [&] {
        if (device.beeps + 1 != pattern) return;
        if (!contact) throw TakeSnapshot{};
        device.keys.push_front(" ");
        pollsAfterSpace = 0;
    };
    device.onKeyPoll = [&] {
        if (pollsAfterSpace >= 0 && ++pollsAfterSpace == 2) throw TakeSnapshot{};
    };

    Screen screen(device);
    PatternParams params;
    PatternState state;
    try {
        startUp(screen, params);
        runMainCycle(screen, params, state);
    } catch (const TakeSnapshot&) {
        if (!writeScreenPng(output, screen.pixels(), screen.palette()))
            fail("cannot write " + output);
        return 0;
    } catch (const ProgramEnded& ended) {
        fail("the program ended (status " + std::to_string(ended.status) + ") before the snapshot");
    } catch (const KeyScriptExhausted&) {
        fail("the keys ran out before the snapshot");
    }
}
