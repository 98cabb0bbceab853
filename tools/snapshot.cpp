// cheque12-snapshot, also called cheque12-check: runs the program on the headless device
// and writes the screen of the cheque a reference names, after its pattern or with the
// contact screen; or checks pictures against their cheques, redrawn.
#include "app/cheque_reference.h"
#include "app/command_line.h"
#include "app/shown_text.h"
#include "app/version.h"
#include "display/key_codes.h"
#include "paper/printed_code.h"
#include "screen_files/file_output.h"
#include "screen_files/raw_image.h"
#include "tools/output_name.h"
#include "tools/print_command.h"
#include "tools/program_name.h"
#include "tools/screen_run.h"
#include "tools/verify.h"
#ifdef CHEQUE12_WITH_PNG
#include "screen_files/pattern_icon.h"
#include "screen_files/png_image.h"
#endif
#ifdef CHEQUE12_WITH_GIF
#include "screen_files/gif_animation.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// NAME is a placeholder that usage() fills in. Limits such as 1 to 1024 for --icon and --jobs are
// written out here and again in optionRules, so a change to one needs the other.
const char* const kUsage =
    "usage: NAME [--ref REF] [--keys K,K,...] [--contact | --icon SIZE | --gif] OUTPUT\n"
    "       NAME --verify FILE... [--ref REF] [--trust KEYFILE.pub]... [--diff OUT.png]\n"
    "           [--jobs N]\n"
    "       NAME --print [--ref REF | --picture IN.png] [--link BASE] [--sign KEYFILE]\n"
    "           [--dpi N] [--paper a4|letter] OUTPUT\n"
    "       NAME --new-key KEYFILE\n"
    "       NAME -h | --help | --version\n"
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
    "  end, looping. A file that is there already is drawn over only when the picture is\n"
    "  named (--ref or its parts, --keys, --contact, --icon, --gif); no name ending in .jpg.\n"
    "  --verify redraws the cheque each FILE names (or REF) and compares every pixel: FILE\n"
    "  is a PNG of the screen, indexed or in colour, or a screenshot of just the picture at\n"
    "  a whole scale, its pattern finished or still being drawn, or the contact screen; or\n"
    "  a scan or photo of a printed cheque (JPEG or PNG), judged region by region. It\n"
    "  prints one line a file, in the order given, and exits with the worst status: 0 when\n"
    "  every picture is genuine, 1 when one was altered, 2 when one cannot be checked.\n"
    "  --jobs N checks N files at a time (1 to 1024; default: one for each core). --diff\n"
    "  writes the picture with every differing pixel marked (one FILE only; status 2 if it\n"
    "  cannot be written).\n"
    "  A printed cheque's code may be signed: --trust takes a public key that signs cheques\n"
    "  (KEYFILE.pub, as --new-key writes it; give --trust once for each key). With it, the\n"
    "  signature is checked before anything else: a cheque is genuine only when signed by a\n"
    "  key trusted, and a signature that does not match, or is by another key, is altered; an\n"
    "  unsigned cheque, or an exact screenshot, cannot be checked. Without --trust, a signed\n"
    "  cheque's genuine line names its key, not checked. With --verify, --ref may be\n"
    "  REF~KEYID~SIGNATURE, as a signed code holds it: the code read from the capture must\n"
    "  then say the same, and where the code cannot be read, the signature given is checked.\n"
    "  --print writes the cheque to print: its picture at a real cheque's size, 0.30 mm a\n"
    "  pixel, four marks around it, and a QR code holding REF (BASE#REF with --link, an\n"
    "  address a phone's camera opens) with the reference written under it. OUTPUT ending\n"
    "  in .pdf gets a one-page PDF, any other name a PNG of the page at --dpi (150 to 1200,\n"
    "  default 300); --paper a4 (default) or letter. --picture prints a cheque12 picture as\n"
    "  it is, a reprint of the cheque its \"cheque12\" text names, or REF. --sign adds the\n"
    "  signature of KEYFILE's key to the code, REF~KEYID~SIGNATURE. --new-key writes a new\n"
    "  Ed25519 key pair: KEYFILE, its owner's alone, and KEYFILE.pub, for those who check;\n"
    "  neither is ever replaced.\n"
    "  The program answers to two names, cheque12-check (to check cheques by) and\n"
    "  cheque12-snapshot, and does the same under either.\n";

// Replaces each NAME in kUsage with the name the program was called by, so main must set
// programName first and the text must not use that word in capitals for anything else.
std::string usage() {
    std::string text = kUsage;
    for (std::size_t at; (at = text.find("NAME")) != std::string::npos;) text.replace(at, 4, programName);
    return text;
}

// The animation: the pattern grows as fast as the program draws it (300 passes a second),
// at 12.5 frames a second, then the finished pattern shows for three seconds.
constexpr int kPassesPerGifFrame = 24;
// Follows from kPassesPerGifFrame: 24 passes at 300 a second take 0.08 seconds, which is 8
// centiseconds. Change the two together or the pattern grows at another speed. Builds without GIF
// leave the constant unused, hence the attribute.
[[maybe_unused]] constexpr int kGifFrameCentiseconds = 8;
[[maybe_unused]] constexpr int kGifPauseCentiseconds = 300;

// A mistake on the command line: its line and where to look, status 2.
[[noreturn]] void usageMistake(const std::string& line) {
    // Does not return, so the checks that call it need no way out of their own and the code after
    // them may rely on what they tested.
    std::cerr << programName << ": " << line << "\nTry '" << programName << " --help' for more information.\n";
    std::exit(2);
}

// Anything else that fails: one line, status 1.
[[noreturn]] void failure(const std::string& line) {
    // Kept apart from usageMistake by its status: the command line was good, but the drawing or
    // writing was not.
    std::cerr << programName << ": " << line << "\n";
    std::exit(1);
}

// Turns a key's name into the string the run receives for it, or nothing if the name is unknown.
// The table is tried first, then F1 to F10 are worked out, then a single character stands for
// itself. Case counts: \"esc\" is no key.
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
    // An empty answer from parseWholeNumber means the number was good and is in n. F3 gives kF1 +
    // 2 and F10 gives kF1 + 9; F11 and F12 have codes of their own in the table. The test for '0'
    // refuses F01, and a lone F is left to the single-character rule below.
    if (name.size() >= 2 && name[0] == 'F' && name[1] != '0' &&
        parseWholeNumber(std::string_view(name).substr(1), 1, 10, n).empty())
        return scanCodeKey(scan_code::kF1 + n - 1);
    if (name.size() == 1 && name[0] >= '!' && name[0] <= '~') return name;
    return std::nullopt;
}

// Splits the --keys list at its commas, keeping the order, so \"a,F1,Return\" gives three keys. A
// leading, trailing or doubled comma leaves an empty name and ends the program, so the list
// returned has at least one key.
std::vector<std::string> parseKeys(std::string_view list) {
    std::vector<std::string> keys;
    for (std::size_t start = 0;;) {
        std::size_t comma = list.find(',', start);
        // With no comma left, comma is npos and the length comes out far too large, which substr
        // cuts off at the end of the list. In \"a,Esc\" the second round starts at 2 and takes
        // \"Esc\".
        std::string name(list.substr(start, comma - start));
        if (name.empty()) usageMistake("--keys: a key is missing between commas");
        auto key = keyNamed(name);
        if (!key)
            usageMistake("--keys: '" + shownText(name) + "' is not a key: a key is one character from ! to ~ "
                         "or a name such as Return, Space, Esc or F1");
        keys.push_back(*key);
        // The test comes after the key is stored, so the last name is kept; it also stops npos + 1
        // from wrapping to 0 and starting the list again.
        if (comma == std::string_view::npos) return keys;
        start = comma + 1;
    }
}

// Case counts, so a name ending in .RAW is not taken for a raw screen. The size test has to come
// first: the subtraction after it is unsigned and would wrap for a text shorter than the ending.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Writes an encoded picture or ends the program with status 1. No bytes means that the encoder
// failed, and this is tested before writeFileWhole is called, so that an existing file is not
// replaced by an empty one.
void writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) failure("cannot write " + path + ": the picture could not be encoded");
    if (std::string wrong = writeFileWhole(path, bytes); !wrong.empty())
        failure("cannot write " + path + ": " + wrong);
}

// What the command line asked for. The rules fill it in one option at a time, in whatever order
// they come, and parseOptions judges the combinations once all are in. referenceGiven and
// partsGiven are needed because request.cheque starts as the default, so its value cannot show
// whether someone named it.
struct Options {
    ScreenRequest request;
    bool referenceGiven = false, partsGiven = false;
    int iconSize = 0; // 0: the whole screen
    bool gif = false;
    bool verify = false;
    std::vector<std::string> files; // the operands, in the order given: OUTPUT, or the files to verify
    std::optional<PrintedCode> signedReference; // --ref REF~KEYID~SIGNATURE
    std::vector<std::string> trustFiles;
    std::string diff;
    int jobs = 0; // 0: one for each core
};

// The options, each with what it does to Options: "" when its value is good, else what is
// wrong with it, in a few words.
struct OptionRule {
    std::string_view name;
    // When false, apply is called with an empty value.
    bool takesValue;
    // Words returned here are printed after the option's name and a colon. A rule that wants a
    // line without that prefix calls usageMistake itself.
    std::function<std::string(Options&, const std::string& value)> apply;
};

// The table is built once and kept, so each call returns the same vector and parseOptions can
// compare iterators taken from separate calls.
const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = {
        {"--ref", true,
         [](Options& o, const std::string& value) {
             const std::size_t tilde = value.find('~');
             // Parses just what stands before the first '~'. Without one, tilde is npos and substr
             // takes the whole value.
             ParsedChequeReference parsed = parseChequeReference(value.substr(0, tilde));
             if (auto* wrong = std::get_if<std::string>(&parsed)) return *wrong;
             o.request.cheque = std::get<ChequeReference>(parsed);
             o.referenceGiven = true;
             if (tilde == std::string::npos) return std::string();
             // REF~KEYID~SIGNATURE, as a signed code holds it, without an address.
             if (value.find('#') != std::string::npos) return std::string("give REF~KEYID~SIGNATURE, without the address");
             // The whole value goes through the printed code's own parser, so a signed --ref meets
             // the same rules as a code read off paper. Both referenceGiven and signedReference
             // are then set, which verify relies on.
             auto code = parsePrintedCode(value);
             if (auto* wrong = std::get_if<std::string>(&code)) return *wrong;
             o.signedReference = std::get<PrintedCode>(code);
             return std::string();
         }},
        {"--date", true,
         [](Options& o, const std::string& value) {
             o.partsGiven = true;
             return parseDate(value, o.request.cheque);
         }},
        {"--time", true,
         [](Options& o, const std::string& value) {
             o.partsGiven = true;
             return parseTimeOfDay(value, o.request.cheque);
         }},
        {"--pattern", true,
         [](Options& o, const std::string& value) {
             // The parts change the default cheque in place: --pattern 3 alone keeps its date and
             // its noon seed and sets the place to 3.
             o.partsGiven = true;
             return parseWholeNumber(value, 1, kLastReplayablePlace, o.request.cheque.place);
         }},
        {"--keys", true,
         [](Options& o, const std::string& value) {
             // parseKeys ends the program on a bad list, so there is no error left to return.
             o.request.keys = parseKeys(value);
             return std::string();
         }},
        {"--icon", true, [](Options& o, const std::string& value) { return parseWholeNumber(value, 1, 1024, o.iconSize); }},
        {"--gif", false,
         [](Options& o, const std::string&) {
#ifndef CHEQUE12_WITH_GIF
             usageMistake("this build cannot write GIF files (it was built without giflib)");
#endif
             o.gif = true;
             return std::string();
         }},
        {"--contact", false,
         [](Options& o, const std::string&) {
             o.request.contact = true;
             return std::string();
         }},
        {"--verify", true,
         [](Options& o, const std::string& value) {
             // The option's value is the first FILE and the other files come as plain operands.
             // All go into one list in command-line order, so in \"a.png --verify b.png\" a.png is
             // checked first.
             o.verify = true;
             o.files.push_back(value);
             return std::string();
         }},
        {"--diff", true,
         [](Options& o, const std::string& value) {
             o.diff = value;
             return std::string();
         }},
        {"--jobs", true, [](Options& o, const std::string& value) { return parseWholeNumber(value, 1, 1024, o.jobs); }},
        {"--trust", true,
         [](Options& o, const std::string& value) {
#ifndef CHEQUE12_WITH_SIGNING
             (void)o, (void)value;
             return std::string("this build checks no signatures (it was built without libsodium)");
#else
             // Only the name is kept. trustedKeys reads the file later, once the whole command
             // line has been accepted.
             o.trustFiles.push_back(value);
             return std::string();
#endif
         }},
    };
    return rules;
}

// Works in two stages: the loop applies each option through its rule, then the checks below refuse
// combinations that do not belong together. A mistake ends the program, so an Options that comes
// back has at least one file, and exactly one when drawing.
Options parseOptions(int argc, char** argv) {
    Options o;
    // Has to come before the loop, since --date, --time and --pattern overwrite parts of it.
    o.request.cheque = kDefaultCheque;
    std::map<std::string, int> seen;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone \"-\" is a file name, and after \"--\" everything is, which lets a name starting
        // with a dash be given.
        if (operandsOnly || arg == "-" || !arg.starts_with("-")) {
            o.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        auto rule = std::find_if(optionRules().begin(), optionRules().end(),
                                 [&](const OptionRule& r) { return r.name == arg; });
        // Tested before the unknown option, so that a print option on a line without its command
        // gets the more helpful message. A name in kPrintOptions is refused here even if it has a
        // rule, so the two lists must not share one.
        if (std::find(std::begin(kPrintOptions), std::end(kPrintOptions), arg) != std::end(kPrintOptions))
            usageMistake(arg + " goes with --print");
        if (rule == optionRules().end()) usageMistake("unknown option '" + shownText(arg) + "'");
        // The count goes up before --trust is excused. A second --verify is refused as well:
        // further files are given as operands.
        if (++seen[arg] > 1 && arg != "--trust") usageMistake(arg + " is given twice"); // one --trust a key
        std::string value;
        if (rule->takesValue) {
            // An empty value counts as missing. Any other is taken as it stands, even with a
            // leading dash, so \"--diff --jobs\" names a picture called --jobs.
            if (i + 1 >= argc || !*argv[i + 1]) usageMistake(arg + " needs a value");
            value = argv[++i];
        }
        if (std::string wrong = rule->apply(o, value); !wrong.empty()) usageMistake(arg + ": " + wrong);
    }
    if (o.referenceGiven && o.partsGiven)
        usageMistake("--ref names the whole cheque: leave out --date, --time and --pattern");
    // Checking leaves by its own return, because the tests after this block are about a single
    // output file and would refuse several pictures.
    if (o.verify) {
        if (o.partsGiven || o.request.keys || o.request.contact || o.iconSize || o.gif)
            usageMistake("--verify takes only --ref, --trust, --diff and --jobs");
        if (!o.diff.empty() && o.files.size() > 1)
            usageMistake("--diff marks the differences of one picture: give one FILE to verify");
        // The marked picture must not be written over the picture being checked. files[0] exists
        // here because --verify has put its own value in the list.
        if (!o.diff.empty() && sameFile(o.diff, o.files[0]))
            usageMistake("--diff: input file '" + shownText(o.files[0], std::string::npos) +
                         "' is the same as output file");
        return o;
    }
    // From here on a picture is to be drawn, so what belongs to checking alone is refused rather
    // than silently ignored.
    if (!o.diff.empty()) usageMistake("--diff goes with --verify");
    if (!o.trustFiles.empty()) usageMistake("--trust goes with --verify");
    if (o.signedReference) usageMistake("--ref: a signature goes with --verify");
    if (o.jobs) usageMistake("--jobs goes with --verify");
    if (o.files.empty()) usageMistake("no output file given");
    if (o.files.size() > 1) usageMistake("unexpected argument '" + shownText(o.files[1]) + "'");
    // Each term counts as 0 or 1, so the sum is the number of kinds of picture asked for:
    // --contact with --gif makes 2 and is refused.
    if (o.request.contact + (o.iconSize > 0) + o.gif > 1)
        usageMistake("--contact, --icon and --gif are three different pictures");
    // A lone file name is what someone who means to check a picture may type: the default
    // cheque is never drawn over a file that is there already.
    const bool pictureAskedFor = o.referenceGiven || o.partsGiven || o.request.keys || o.request.contact ||
                                 o.iconSize > 0 || o.gif;
    std::error_code error;
    // symlink_status looks at the name itself and does not follow a link, so a link whose target
    // is gone still counts as a file that is there. The form with an error code reports trouble
    // without throwing.
    if (!pictureAskedFor && std::filesystem::exists(std::filesystem::symlink_status(o.files[0], error)))
        usageMistake("'" + shownText(o.files[0], std::string::npos) + "' is there already: to check it, give " +
                     "--verify; to draw a cheque over it, name the cheque with --ref");
    if (namesJpeg(o.files[0])) usageMistake(kNoJpeg);
    // Needed because the ending .raw would otherwise ask for one format and the option for
    // another.
    if ((o.iconSize > 0 || o.gif) && endsWith(o.files[0], ".raw"))
        usageMistake(std::string(o.gif ? "--gif writes a GIF" : "--icon writes a PNG") +
                     ", not the raw screen that an OUTPUT ending in .raw names");
    return o;
}

// --help (or -h) and --version, anywhere before "--", whatever else the line asks for:
// they only print.
void answerHelpOrVersion(int argc, char** argv) {
    // With argc 0 the range starts and ends at argv and is empty; a plain argv + 1 would start
    // beyond its end.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const auto operands = std::find(args.begin(), args.end(), "--");
    // Looks at each argument before \"--\" without regard to its role, so --help is answered even
    // where it stands as another option's value.
    const auto asked = [&](std::string_view option) { return std::find(args.begin(), operands, option) != operands; };
    // Help wins when both are asked for. With neither, the function returns and main carries on.
    if (asked("--help") || asked("-h")) std::cout << usage();
    else if (asked("--version")) std::cout << programName << " " << kVersion << "\n";
    else return;
    // The status comes from finishing standard output, so a help text that could not be written
    // need not end as a success.
    std::exit(finishStandardOutput(programName.c_str()));
}

// Runs the request and returns its screens; a run that did not get there ends the program with its
// one line, so main needs no error path.
RunScreens drawn(const ScreenRequest& request) {
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) failure(*wrong);
    // Moves the screens out of the variant, since an animation holds many whole framebuffers that
    // would otherwise be copied.
    return std::get<RunScreens>(std::move(screens));
}

// The keys of the --trust files; a file that is no public key is one line, status 2.
std::vector<paper::PublicKey> trustedKeys(const std::vector<std::string>& files) {
    // Stays empty in a build without signing, where the --trust rule has already refused the
    // option.
    std::vector<paper::PublicKey> keys;
#ifdef CHEQUE12_WITH_SIGNING
    for (const std::string& file : files) {
        auto key = paper::readPublicKeyFile(file);
        if (auto* wrong = std::get_if<std::string>(&key)) {
            std::cerr << programName << ": " << shownText(file, std::string::npos) << ": " << *wrong << "\n";
            std::exit(2);
        }
        keys.push_back(std::get<paper::PublicKey>(key));
    }
#else
    (void)files;
#endif
    return keys;
}

// The verifier: one line a file on standard output, and the worst status.
int verify(const Options& o) {
    VerifyOptions options;
    // The signed form is tested first because --ref with a signature sets referenceGiven too, and
    // the second branch would drop the key id and signature. With no --ref, given stays empty.
    if (o.signedReference) options.cheque.given = *o.signedReference;
    else if (o.referenceGiven) options.cheque.given = PrintedCode{o.request.cheque, {}, {}, {}};
    // Set from the files named on the command line, so that asking for trust is what turns the
    // rule on. An unreadable key file ends the program in the next step instead of leaving a
    // shorter list.
    options.cheque.trusting = !o.trustFiles.empty();
    options.cheque.trusted = trustedKeys(o.trustFiles);
    options.diff = o.diff;
    // hardware_concurrency may answer 0 when the number of cores is unknown; at least one job is
    // needed.
    int jobs = o.jobs > 0 ? o.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    int worst = kGenuine;
    int writeError = 0; // the first, whose reason is the one to give
    // The callback changes worst and writeError without a lock, so verifyFiles has to call it for
    // one result at a time.
    verifyFiles(o.files, options, jobs, [&](const VerifyResult& result) {
        // Relies on a larger status being a worse one: results of 0, 2 and 1 leave 2. It comes
        // before the test for failed, so that a failed result counts as well.
        worst = std::max(worst, result.status);
        if (result.failed) {
            std::cerr << programName << ": " << result.line << "\n";
            return;
        }
        // Flushed after each line so that a write error shows up at the line that caused it, while
        // errno still holds its reason.
        std::printf("%s\n", result.line.c_str());
        if (std::fflush(stdout) != 0 && !writeError) writeError = errno;
    });
    // A verdict that could not be written is none.
    return finishStandardOutput(programName.c_str(), false, writeError) == 0 ? worst : kCannotCheck;
}

} // namespace

// The order matters: the program's name is needed by the messages, help and version have to be
// answered before parseOptions could refuse them as unknown, and the paper commands get the line
// before the drawing and checking options are read.
int main(int argc, char** argv) {
    // argc can be 0, and then there is no argv[0] to take a name from.
    programName = nameCalledBy(argc > 0 ? argv[0] : nullptr);
    answerHelpOrVersion(argc, argv);
    // A status means the line was a paper command and is finished; without one the line is read as
    // drawing or checking.
    if (std::optional<int> status = runPaperCommand(argc, argv)) return *status;
    Options o = parseOptions(argc, argv);
    if (o.verify) return verify(o);
    const std::string& output = o.files[0];

    // The same text goes into the animation and the PNG files, to name their cheque. A raw screen
    // is written without it.
    const std::string reference = formatChequeReference(o.request.cheque);
    // Left at 0 for the other pictures, which need just the finished screen.
    if (o.gif) o.request.passesPerFrame = kPassesPerGifFrame;
#ifndef CHEQUE12_WITH_PNG
    // Refused before the run, so that no cheque is drawn for a file that could not be written.
    if (!endsWith(output, ".raw") && !o.gif)
        usageMistake("this build writes only .raw files (it was built without libpng)");
#endif
    RunScreens screens = drawn(o.request);
    // A reference into screens.frames, not a copy. The GIF branch moves the frames away, so screen
    // must not be used there after the move.
    const Framebuffer& screen = screens.frames.back();
#ifdef CHEQUE12_WITH_GIF
    if (o.gif) {
        // Takes all the frames, the finished screen last, which is the one the longer pause is
        // meant for.
        Animation animation{screens.palette, std::move(screens.frames), kGifFrameCentiseconds,
                            kGifPauseCentiseconds, reference};
        writeWhole(output, encodeGif(animation));
        return 0;
    }
#endif
    if (endsWith(output, ".raw") && o.iconSize == 0) {
        writeWhole(output, screenRawBytes(screen, screens.palette));
        return 0;
    }
#ifdef CHEQUE12_WITH_PNG
    // The icon is cut from the same finished screen, so it follows --ref and the other ways of
    // naming a cheque just as the full picture does.
    if (o.iconSize > 0)
        writeWhole(output, encodeColourPng(o.iconSize, o.iconSize, true,
                                             patternIcon(screen, screens.palette, o.iconSize), reference));
    else
        writeWhole(output, encodeScreenPng(screen, screens.palette, reference));
#endif
    return 0;
}
