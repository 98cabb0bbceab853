/*
 * Carries out --print and --new-key. The command line is read and checked in full first; then
 * either a key pair is written or a page is made. For a page, the cheque area comes from a fresh
 * run of the program or from a picture, and the reference, the signature if asked for and the link
 * go into a QR code laid out beside it. The output's name decides between PDF and PNG. An error
 * ends the process where it is found, so later steps can count on earlier ones having succeeded. A
 * feature whose library was left out of the build ends in a message when it is asked for.
 */
#include "tools/print_command.h"

#include "app/cheque_reference.h"
#include "app/shown_text.h"
#include "paper/printed_cheque.h"
#include "paper/printed_code.h"
#include "screen_files/file_output.h"
#include "tools/output_name.h"
#include "tools/program_name.h"
#include "tools/screen_run.h"
#ifdef CHEQUE12_WITH_PNG
#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"
#endif
#ifdef CHEQUE12_WITH_QR_ENCODING
#include "paper/qr_encoding.h"
#endif
#ifdef CHEQUE12_WITH_PDF
#include "paper/pdf_output.h"
#endif
#ifdef CHEQUE12_WITH_SIGNING
#include "paper/signatures.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Status 1 is for a file or key that could not be made or written; 2 is for a request that cannot
// be met as given or in this build, the same status as a mistake on the command line.
constexpr int kFailed = 1, kCannotPrint = 2;
constexpr int kLowestDpi = 150, kHighestDpi = 1200, kDefaultDpi = 300;

// A mistake on the command line: its line and where to read more, status 2.
[[noreturn]] void mistake(const std::string& line) {
    std::cerr << programName << ": " << line << "\nTry '" << programName << " --help' for more information.\n";
    std::exit(2);
}

// Anything else: one line, and the status.
[[noreturn]] void fail(const std::string& line, int status) {
    // std::exit does not destroy the callers' local objects, so nothing up the call chain may rely
    // on a destructor to tidy up after a failure.
    std::cerr << programName << ": " << line << "\n";
    std::exit(status);
}

// An empty string means the option was not given, which works because the parser refuses empty
// values.
struct PrintOptions {
    // Stays empty without --ref; print then takes the reference from the picture, or the default
    // cheque when there is no picture.
    std::optional<ChequeReference> reference;
    std::string picture, link, signingKey, output, newKey;
    int dotsPerInch = kDefaultDpi;
    // Kept apart from dotsPerInch, which has a default: --dpi 300 for a PDF must be refused
    // although it changes nothing.
    bool dpiGiven = false;
    const paper::PaperSize* paper = &paper::kA4;
};

bool isPdf(const std::string& path) { return hasEnding(path, ".pdf"); }

// The options of --print and --new-key; nullopt when neither is asked for.
std::optional<PrintOptions> parsePrintOptions(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool printing = std::count(args.begin(), args.end(), "--print") > 0;
    const bool newKey = std::count(args.begin(), args.end(), "--new-key") > 0;
    // Leaves before any argument is judged, so that command lines meant for the tool's other work
    // are not refused here.
    if (!printing && !newKey) return std::nullopt;
    if (printing && newKey) mistake("--print and --new-key are two different things: give one");

    PrintOptions o;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only arguments read as options pass here. A value is skipped by value(), so the same
        // text may be the value of two options.
        if (arg.starts_with("--") && !seen.insert(arg).second) mistake(arg + " is given twice");
        // Moves `i` on to the value, so the loop does not meet it again as an argument. `arg`
        // still refers to the option itself, and messages name it correctly after the move.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size() || args[i + 1].empty()) mistake(arg + " needs a value");
            return args[++i];
        };
        // Refuses whatever stands beside --new-key, before or after it; the key file's name does
        // not get here because value() has stepped over it.
        if (newKey && arg != "--new-key") mistake("--new-key takes only the key file's name");
        if (arg == "--print") {
        } else if (arg == "--new-key") {
            o.newKey = value();
        } else if (arg == "--ref") {
            ParsedChequeReference parsed = parseChequeReference(value());
            // The parser answers with either a reference or a string saying what is wrong.
            if (auto* wrong = std::get_if<std::string>(&parsed)) mistake("--ref: " + *wrong);
            o.reference = std::get<ChequeReference>(parsed);
        } else if (arg == "--picture") {
            o.picture = value();
        } else if (arg == "--link") {
            o.link = value();
            if (std::string wrong = checkLinkBase(o.link); !wrong.empty()) mistake("--link: " + wrong);
        } else if (arg == "--sign") {
            o.signingKey = value();
        } else if (arg == "--dpi") {
            // Stores the number straight into dotsPerInch and returns an empty string when it is
            // within the limits, which include both ends or not as parseWholeNumber decides.
            std::string wrong = parseWholeNumber(value(), kLowestDpi, kHighestDpi, o.dotsPerInch);
            if (!wrong.empty()) mistake("--dpi: " + wrong);
            o.dpiGiven = true;
        } else if (arg == "--paper") {
            const std::string name = value();
            if (name == paper::kA4.name) o.paper = &paper::kA4;
            else if (name == paper::kLetter.name) o.paper = &paper::kLetter;
            else mistake("--paper: '" + name + "' is not a paper size: a4 or letter");
        } else if (arg.starts_with("-") && arg != "-") {
            mistake("--print takes only --ref, --picture, --link, --sign, --dpi and --paper, not '" + arg + "'");
        } else if (!o.output.empty()) {
            mistake("unexpected argument '" + arg + "'");
        } else {
            // A lone "-" ends up here too, since the test for unknown options lets it through.
            o.output = arg;
        }
    }
    // The checks below are about printing. They wait for the end of the loop because options may
    // come in any order, and --dpi may stand before the output's name.
    if (newKey) return o;
    if (o.output.empty()) mistake("--print: no output file given");
    if (namesJpeg(o.output)) mistake(std::string("--print: ") + kNoJpeg);
    if (o.dpiGiven && isPdf(o.output)) mistake("--dpi: a PDF has no resolution of its own (--dpi is for a PNG)");
    return o;
}

// Marked as possibly unused because its callers are compiled only with PDF or PNG output.
[[maybe_unused]] void writeOrFail(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (std::string wrong = writeFileWhole(path, bytes); !wrong.empty())
        fail("cannot write " + path + ": " + wrong, kFailed);
}

// Replays the named cheque until its pattern is finished and cuts out the cheque area. `palette`
// may be null when the caller does not want the colours.
[[maybe_unused]] RgbImage chequeOfScreen(const ChequeReference& reference, Palette* palette) {
    ScreenRequest request;
    request.cheque = reference;
    auto screens = runToScreen(request);
    if (auto* wrong = std::get_if<std::string>(&screens)) fail(*wrong, kCannotPrint);
    const RunScreens& run = std::get<RunScreens>(screens);
    if (palette) *palette = run.palette;
    // No contact screen was asked for, so the last frame kept is the finished pattern.
    return paper::chequeAreaOf(run.frames.back(), run.palette);
}

#ifdef CHEQUE12_WITH_PNG
// The cheque area of a cheque12 picture, and the reference it names unless one is given.
[[maybe_unused]] RgbImage chequeOfPicture(const std::string& path, std::optional<ChequeReference>& reference) {
    // Three outcomes are possible: an error, a picture that is not a screen, or a picture to work
    // on. The first two end the program, so the std::get after them cannot throw.
    PictureRead read = readPictureToCheck(path);
    if (auto* wrong = std::get_if<std::string>(&read)) fail(path + ": cannot print it: " + *wrong, kCannotPrint);
    if (auto* other = std::get_if<NotAScreen>(&read)) fail(path + ": cannot print it: " + other->reason, kCannotPrint);
    const PictureToCheck& picture = std::get<PictureToCheck>(read);
    // A reference given with --ref wins, and the one named in the picture is then not read at all.
    if (!reference) {
        if (picture.reference.empty())
            fail(path + ": the picture names no cheque (no \"cheque12\" text): give --ref", kCannotPrint);
        ParsedChequeReference parsed = parseChequeReference(picture.reference);
        if (auto* wrong = std::get_if<std::string>(&parsed))
            fail(path + ": its reference '" + shownText(picture.reference) + "' does not read: " + *wrong, kCannotPrint);
        // Written into the caller's options: print uses it afterwards for the text, the code and
        // the signature.
        reference = std::get<ChequeReference>(parsed);
    }
    // The program's colours, as its own run sets them.
    Palette palette;
    // Only the palette is wanted from this run; the image it returns is dropped.
    chequeOfScreen(*reference, &palette);
    std::set<std::uint32_t> programColours;
    for (const Rgb6& level : palette)
        programColours.insert(std::uint32_t(eightBitLevel(level.red)) << 16 |
                              std::uint32_t(eightBitLevel(level.green)) << 8 | eightBitLevel(level.blue));
    RgbImage cheque{paper::kChequeWidthPixels, paper::kChequeHeightPixels, {}};
    for (int y = kChequeArea.top; y <= kChequeArea.bottom; ++y) {
        for (int x = kChequeArea.left; x <= kChequeArea.right; ++x) {
            const std::uint32_t colour = picture.colours[std::size_t(y) * kScreenWidth + x];
            // The first foreign colour, going row by row, ends the command. Pixels outside the
            // cheque area are not looked at.
            if (!programColours.contains(colour))
                fail(path + ": not a cheque12 picture: the pixel at (" + std::to_string(x) + ", " +
                         std::to_string(y) + ") is none of the program's colours",
                     kCannotPrint);
            // Appends three bytes per pixel, so the loops must go row by row. The casts keep the
            // low byte: 0xFF8000 gives 255, 128 and 0.
            cheque.rgb.insert(cheque.rgb.end(),
                              {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
        }
    }
    return cheque;
}
#endif

int newKey([[maybe_unused]] const std::string& path) {
#ifndef CHEQUE12_WITH_SIGNING
    fail("this build cannot make keys (it was built without libsodium)", kCannotPrint);
#else
    // The public file's name is the whole path with an ending added: "my.key" gives "my.key.pub".
    // Both names are checked before a key is made, and symlink_status makes a link count as
    // present even if it leads nowhere.
    const std::string publicPath = path + ".pub";
    // A key is never replaced: the cheques it signed would lose their signer.
    for (const std::string& name : {path, publicPath})
        if (std::error_code error; std::filesystem::exists(std::filesystem::symlink_status(name, error)))
            fail("cannot write " + name + ": it is there already", kFailed);
    auto made = paper::newSigningKey();
    if (auto* wrong = std::get_if<std::string>(&made)) fail(*wrong, kFailed);
    const paper::SigningKey& key = std::get<paper::SigningKey>(made);
    auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    if (std::string wrong = writeFileWhole(path, bytes(paper::signingKeyFileText(key)), {true, true}); !wrong.empty())
        fail("cannot write " + path + ": " + wrong, kFailed);
    // Written second, so a failure here leaves the secret file behind, and that has to be removed
    // before the program ends.
    if (std::string wrong = writeFileWhole(publicPath, bytes(paper::publicKeyFileText(key.publicKey)), {false, true});
        !wrong.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored); // both files or neither
        fail("cannot write " + publicPath + ": " + wrong, kFailed);
    }
    std::printf("key %s: %s (secret: sign with it) and %s (public: check with it)\n", key.publicKey.keyId.c_str(),
                path.c_str(), publicPath.c_str());
    return 0;
#endif
}

// Takes its own copy of the options because it fills in the reference when none was given.
int print([[maybe_unused]] PrintOptions o) {
#ifndef CHEQUE12_WITH_QR_ENCODING
    fail("this build cannot print (it was built without libqrencode)", kCannotPrint);
#else
    RgbImage cheque;
    if (!o.picture.empty()) {
#ifdef CHEQUE12_WITH_PNG
        cheque = chequeOfPicture(o.picture, o.reference);
#else
        fail("this build reads no PNG files (it was built without libpng)", kCannotPrint);
#endif
    } else {
        if (!o.reference) o.reference = kDefaultCheque;
        cheque = chequeOfScreen(*o.reference, nullptr);
    }
    // Both ways of getting the cheque have set the reference by now; formatting it any earlier
    // would read an empty optional.
    const std::string reference = formatChequeReference(*o.reference);

    // Without --sign both stay empty and are passed on like that to the code and the printed
    // lines.
    std::string keyId;
    std::vector<std::uint8_t> signature;
    if (!o.signingKey.empty()) {
#ifdef CHEQUE12_WITH_SIGNING
        auto key = paper::readSigningKeyFile(o.signingKey);
        if (auto* wrong = std::get_if<std::string>(&key)) fail(o.signingKey + ": " + *wrong, kCannotPrint);
        keyId = std::get<paper::SigningKey>(key).publicKey.keyId;
        signature = paper::signReference(std::get<paper::SigningKey>(key), *o.reference);
#else
        fail("this build cannot sign (it was built without libsodium)", kCannotPrint);
#endif
    }
    const std::string codeText = printedCodeText(*o.reference, o.link, keyId, signature);
    std::optional<paper::QrModules> code = paper::encodeQrCode(codeText);
    // The link's length is up to the user, so the text can outgrow what a QR code holds.
    if (!code) fail("the code's text is too long for a QR code", kCannotPrint);
    // PDF and PNG are made from this one page, so a change to the layout reaches both.
    const paper::PrintedPage page =
        paper::layOutPage(cheque, *code, paper::printedTextLines(reference, keyId), *o.paper);

    if (isPdf(o.output)) {
#ifdef CHEQUE12_WITH_PDF
        auto pdf = paper::pagePdf(page, "cheque12 cheque " + reference);
        if (auto* wrong = std::get_if<std::string>(&pdf)) fail("cannot make the PDF: " + *wrong, kFailed);
        writeOrFail(o.output, std::get<std::vector<std::uint8_t>>(pdf));
#else
        fail("this build writes no PDF files (it was built without cairo)", kCannotPrint);
#endif
    } else {
#ifdef CHEQUE12_WITH_PNG
        // The same resolution goes to the raster and to the encoder; without --dpi it is
        // kDefaultDpi.
        const RgbImage raster = paper::rasterisePageBlended(page, o.dotsPerInch);
        std::vector<std::uint8_t> png =
            encodeColourPng(raster.width, raster.height, false, raster.rgb, reference, o.dotsPerInch);
        // No bytes means encoding failed. Testing before the write keeps an empty file from being
        // put at the output's name.
        if (png.empty()) fail("cannot write " + o.output + ": the picture could not be encoded", kFailed);
        writeOrFail(o.output, png);
#else
        fail("this build writes no PNG files (it was built without libpng)", kCannotPrint);
#endif
    }
    return 0;
#endif
}

} // namespace

std::optional<int> runPaperCommand(int argc, char** argv) {
    std::optional<PrintOptions> options = parsePrintOptions(argc, argv);
    if (!options) return std::nullopt;
    // A non-empty key name picks the key command; the parser refuses an empty one, so the test
    // cannot mistake --new-key for --print. Failures exit on the spot, so a status returned from
    // here is 0.
    return options->newKey.empty() ? print(std::move(*options)) : newKey(options->newKey);
}
