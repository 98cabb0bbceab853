// cheque12-snapshot: runs the program on the headless device and writes the screen of the
// cheque a reference names, after its pattern or with the contact screen; or checks a
// picture against that cheque, redrawn.
#include "app/cheque_reference.h"
#include "app/command_line.h"
#include "display/key_codes.h"
#include "screen_files/file_output.h"
#include "screen_files/raw_image.h"
#include "tools/capture_check.h"
#include "tools/cheque_check.h"
#include "tools/print_command.h"
#include "tools/screen_run.h"
#ifdef CHEQUE12_WITH_PNG
#include "screen_files/pattern_icon.h"
#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"
#endif
#ifdef CHEQUE12_WITH_GIF
#include "screen_files/gif_animation.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

const char* const kProgram = "cheque12-snapshot";

const char* const kUsage =
    "usage: cheque12-snapshot [--ref REF] [--keys K,K,...] [--contact | --icon SIZE | --gif] OUTPUT\n"
    "       cheque12-snapshot --verify FILE [--ref REF] [--diff OUT.png]\n"
    "       cheque12-snapshot --print [--ref REF | --picture IN.png] [--link BASE] [--sign KEYFILE]\n"
    "                         [--dpi N] [--paper a4|letter] OUTPUT\n"
    "       cheque12-snapshot --new-key KEYFILE\n"
    "       cheque12-snapshot --help\n"
    "  Draws the cheque REF names and writes the screen once its pattern is finished, or,\n"
    "  with --contact, after Space has brought up the contact screen following it. REF is\n"
    "  the date on the cheque, the time of day that seeded the run and the cheque's place\n"
    "  in it, 1 to 1000, as 2026-12-24T12:34:56.78/3 (default 2026-12-24T12:00:00.00/1);\n"
    "  --date YYYY-MM-DD, --time HH:MM:SS.CC and --pattern N say the same in parts.\n"
    "  --keys are typed ahead, one taken after each pattern, from the run's first cheque:\n"
    "  with them the earlier patterns are drawn too, as a person would see them. A key is\n"
    "  one character from ! to ~ or one of Return Space Esc Tab Backspace Home End Up Down\n"
    "  Left Right PgUp PgDn Insert Delete F1-F12.\n"
    "  OUTPUT ending in .raw gets the raw screen: the 16 palette entries as red, green and\n"
    "  blue levels 0-63 (48 bytes), then the 640 x 480 attributes, row by row; any other\n"
    "  name gets a PNG that names the cheque in a text chunk \"cheque12\". --icon SIZE (1 to\n"
    "  1024) writes instead the program's SIZE x SIZE icon, the pattern alone on a\n"
    "  transparent ground. --gif writes an animated GIF of the pattern growing, held at the\n"
    "  end, looping.\n"
    "  --verify redraws the cheque that FILE names (or REF) and compares every pixel: FILE is\n"
    "  a PNG of the screen, indexed or in colour, or a screenshot of just the picture at a\n"
    "  whole scale. It prints one line and exits 0 when the picture is genuine, 1 when it\n"
    "  was altered, 2 when it cannot be checked. --diff writes the picture with every\n"
    "  differing pixel marked (status 2 if it cannot be written).\n"
    "  --print writes the cheque to print: its picture at a real cheque's size, 0.30 mm a\n"
    "  pixel, four marks around it, and a QR code holding REF (BASE#REF with --link, an\n"
    "  address a phone's camera opens) with the reference written under it. OUTPUT ending\n"
    "  in .pdf gets a one-page PDF, any other name a PNG of the page at --dpi (150 to 1200,\n"
    "  default 300); --paper a4 (default) or letter. --picture prints a cheque12 picture as\n"
    "  it is, a reprint of the cheque its \"cheque12\" text names, or REF. --sign adds the\n"
    "  signature of KEYFILE's key to the code, REF~KEYID~SIGNATURE. --new-key writes a new\n"
    "  Ed25519 key pair: KEYFILE, its owner's alone, and KEYFILE.pub, for those who check;\n"
    "  neither is ever replaced.\n";

// The animation: the pattern grows as fast as the program draws it (300 passes a second),
// at 12.5 frames a second, then the finished pattern shows for three seconds.
constexpr int kPassesPerGifFrame = 24;
[[maybe_unused]] constexpr int kGifFrameCentiseconds = 8;
[[maybe_unused]] constexpr int kGifPauseCentiseconds = 300;

// The verifier's statuses.
[[maybe_unused]] constexpr int kGenuine = 0, kAltered = 1;
constexpr int kCannotCheck = 2;

// A mistake on the command line: the line, the usage, status 2.
[[noreturn]] void usageMistake(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\n" << kUsage;
    std::exit(2);
}

// Anything else that fails: one line, status 1.
[[noreturn]] void failure(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\n";
    std::exit(1);
}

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
    // F1 to F10, spelt without leading zeros.
    int n = 0;
    if (name.size() >= 2 && name[0] == 'F' && name[1] != '0' &&
        parseWholeNumber(std::string_view(name).substr(1), 1, 10, n).empty())
        return scanCodeKey(scan_code::kF1 + n - 1);
    if (name.size() == 1 && name[0] >= '!' && name[0] <= '~') return name;
    return std::nullopt;
}

// A name as the user can read it back: UTF-8 text as it is, other bytes as \xNN.
std::string shown(const std::string& name) {
    auto validUtf8 = [&] {
        for (std::size_t i = 0; i < name.size();) {
            unsigned char c = name[i];
            int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
            if (more < 0 || i + more >= name.size() + (more == 0)) return false;
            for (int k = 1; k <= more; ++k)
                if ((static_cast<unsigned char>(name[i + k]) >> 6) != 2) return false;
            i += std::size_t(more) + 1;
        }
        return true;
    };
    bool asItIs = validUtf8();
    std::string text;
    for (unsigned char c : name) {
        if (c >= 0x20 && c != 0x7f && (c < 0x80 || asItIs)) {
            text.push_back(char(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return text;
}

std::vector<std::string> parseKeys(std::string_view list) {
    std::vector<std::string> keys;
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        std::string name(list.substr(start, comma - start));
        if (name.empty()) usageMistake("--keys: a key is missing between commas");
        auto key = keyNamed(name);
        if (!key)
            usageMistake("--keys: '" + shown(name) + "' is not a key: a key is one character from ! to ~ "
                         "or a name such as Return, Space, Esc or F1");
        keys.push_back(*key);
        if (comma == std::string_view::npos) return keys;
        start = comma + 1;
    }
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) failure("cannot write " + path + ": the picture could not be encoded");
    if (std::string wrong = writeFileWhole(path, bytes); !wrong.empty())
        failure("cannot write " + path + ": " + wrong);
}

struct Options {
    ScreenRequest request;
    bool referenceGiven = false, partsGiven = false;
    int iconSize = 0; // 0: the whole screen
    bool gif = false;
    std::string output, verify, diff;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    o.request.cheque = {2026, 12, 24, 12 * 360000, 1};
    std::map<std::string, int> seen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.starts_with("--") && ++seen[arg] > 1) usageMistake(arg + " is given twice");
        auto value = [&]() -> std::string {
            if (i + 1 >= argc || !*argv[i + 1]) usageMistake(arg + " needs a value");
            return argv[++i];
        };
        auto check = [&](const std::string& wrong) {
            if (!wrong.empty()) usageMistake(arg + ": " + wrong);
        };
        if (arg == "--help") {
            std::cout << kUsage;
            std::exit(finishStandardOutput(kProgram));
        } else if (arg == "--ref") {
            ParsedChequeReference parsed = parseChequeReference(value());
            if (auto* wrong = std::get_if<std::string>(&parsed)) check(*wrong);
            o.request.cheque = std::get<ChequeReference>(parsed);
            o.referenceGiven = true;
        } else if (arg == "--date") {
            check(parseDate(value(), o.request.cheque));
            o.partsGiven = true;
        } else if (arg == "--time") {
            check(parseTimeOfDay(value(), o.request.cheque));
            o.partsGiven = true;
        } else if (arg == "--pattern") {
            check(parseWholeNumber(value(), 1, kLastReplayablePlace, o.request.cheque.place));
            o.partsGiven = true;
        } else if (arg == "--keys") {
            o.request.keys = parseKeys(value());
        } else if (arg == "--icon") {
            check(parseWholeNumber(value(), 1, 1024, o.iconSize));
        } else if (arg == "--gif") {
#ifndef CHEQUE12_WITH_GIF
            usageMistake("this build cannot write GIF files (it was built without giflib)");
#endif
            o.gif = true;
        } else if (arg == "--contact") {
            o.request.contact = true;
        } else if (arg == "--verify") {
            o.verify = value();
        } else if (arg == "--diff") {
            o.diff = value();
        } else if (arg.starts_with("-") && arg != "-") {
            usageMistake("unknown option '" + arg + "'");
        } else if (!o.output.empty()) {
            usageMistake("unexpected argument '" + arg + "'");
        } else {
            o.output = arg;
        }
    }
    if (o.referenceGiven && o.partsGiven)
        usageMistake("--ref names the whole cheque: leave out --date, --time and --pattern");
    if (!o.verify.empty()) {
        if (o.partsGiven || o.request.keys || o.request.contact || o.iconSize || o.gif || !o.output.empty())
            usageMistake("--verify takes only --ref and --diff");
        return o;
    }
    if (!o.diff.empty()) usageMistake("--diff goes with --verify");
    if (o.output.empty()) usageMistake("no output file given");
    if (o.request.contact + (o.iconSize > 0) + o.gif > 1)
        usageMistake("--contact, --icon and --gif are three different pictures");
    return o;
}

RunScreens drawn(const ScreenRequest& request) {
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) failure(*wrong);
    return std::get<RunScreens>(std::move(screens));
}

// The verifier: one line on standard output, and the status says which.
int verify(const Options& o) {
#ifndef CHEQUE12_WITH_PNG
    std::printf("%s: cannot check: this build reads no PNG files (it was built without libpng)\n",
                o.verify.c_str());
    return kCannotCheck;
#else
    auto say = [&](const std::string& line, int status) {
        std::printf("%s: %s\n", o.verify.c_str(), line.c_str());
        return finishStandardOutput(kProgram) == 0 ? status : kCannotCheck;
    };
#ifdef CHEQUE12_WITH_CAPTURE_CHECK
    // A scan or photo of a printed cheque, rather than the screen itself.
    std::optional<ChequeReference> given;
    if (o.referenceGiven) given = o.request.cheque;
    if (auto capture = checkCaptureFile(o.verify, given, !o.diff.empty())) {
        if (capture->difference) {
            if (std::string wrong = writeDifferencePicture(o.diff, *capture->difference); !wrong.empty()) {
                std::cerr << kProgram << ": cannot write " << o.diff << ": " << wrong << "\n";
                return kCannotCheck;
            }
        }
        return say(capture->line, capture->status);
    }
#endif
    PictureRead read = readPictureToCheck(o.verify);
    if (auto* wrong = std::get_if<std::string>(&read)) return say("cannot check: " + *wrong, kCannotCheck);
    const PictureToCheck& picture = std::get<PictureToCheck>(read);
    ChequeReference cheque = o.request.cheque;
    if (!o.referenceGiven) {
        if (picture.reference.empty())
            return say("cannot check: the picture names no cheque (no \"cheque12\" text): give --ref",
                       kCannotCheck);
        ParsedChequeReference parsed = parseChequeReference(picture.reference);
        if (auto* wrong = std::get_if<std::string>(&parsed))
            return say("cannot check: its reference '" + picture.reference + "' does not read: " + *wrong,
                       kCannotCheck);
        cheque = std::get<ChequeReference>(parsed);
    }
    ScreenRequest request;
    request.cheque = cheque;
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) return say("cannot check: " + *wrong, kCannotCheck);
    const RunScreens& redrawn = std::get<RunScreens>(screens);
    Differences differences = compareWithRedrawn(picture.colours, redrawn.frames.back(), redrawn.palette);
    if (!o.diff.empty()) {
        // No verdict without the picture asked for: 0 and 1 must mean that all went well.
        std::vector<std::uint8_t> bytes = encodeColourPng(
            kScreenWidth, kScreenHeight, false, differencePicture(picture.colours, differences),
            formatChequeReference(cheque));
        std::string wrong = bytes.empty() ? "the picture could not be encoded" : writeFileWhole(o.diff, bytes);
        if (!wrong.empty()) {
            std::cerr << kProgram << ": cannot write " << o.diff << ": " << wrong << "\n";
            return kCannotCheck;
        }
    }
    if (differences.count == 0) return say(genuineLine(cheque), kGenuine);
    return say(alteredLine(differences), kAltered);
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = runPaperCommand(argc, argv)) return *status;
    Options o = parseOptions(argc, argv);
    if (!o.verify.empty()) return verify(o);

    const std::string reference = formatChequeReference(o.request.cheque);
    if (o.gif) o.request.passesPerFrame = kPassesPerGifFrame;
#ifndef CHEQUE12_WITH_PNG
    if (!endsWith(o.output, ".raw") && !o.gif)
        usageMistake("this build writes only .raw files (it was built without libpng)");
#endif
    RunScreens screens = drawn(o.request);
    const Framebuffer& screen = screens.frames.back();
#ifdef CHEQUE12_WITH_GIF
    if (o.gif) {
        Animation animation{screens.palette, std::move(screens.frames), kGifFrameCentiseconds,
                            kGifPauseCentiseconds, reference};
        writeWhole(o.output, encodeGif(animation));
        return 0;
    }
#endif
    if (endsWith(o.output, ".raw") && o.iconSize == 0) {
        writeWhole(o.output, screenRawBytes(screen, screens.palette));
        return 0;
    }
#ifdef CHEQUE12_WITH_PNG
    if (o.iconSize > 0)
        writeWhole(o.output, encodeColourPng(o.iconSize, o.iconSize, true,
                                             patternIcon(screen, screens.palette, o.iconSize), reference));
    else
        writeWhole(o.output, encodeScreenPng(screen, screens.palette, reference));
#endif
    return 0;
}
