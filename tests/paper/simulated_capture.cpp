// A simulated scan or phone photo of a page `cheque12-snapshot --print` wrote as a PNG:
//   cheque12-simulated-capture [--scan | --photo] [--seed N] [--dpi N] [--frame WxH] [--code TEXT]
//                              PAGE.png OUTPUT
// OUTPUT ends in .jpg (the channel's JPEG quality) or .png. The settings drawn are printed.
// --code reprints the page first with TEXT in its QR code, as a forger would (a signature
// changed, say): the cheque as the page shows it, the code and the text under it TEXT's.
#include "paper/image_reading.h"
#include "paper/printed_cheque.h"
#include "paper/printed_code.h"
#include "paper/qr_encoding.h"
#include "tests/paper/capture_channel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Starts the two kinds of error line and the usage text.
const char* const kProgram = "cheque12-simulated-capture";

// For errors in the command line: status 2, where fail() gives 1 for a page or file that cannot be
// used. Neither returns, so code after a check can take the good value without an else.
[[noreturn]] void mistake(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\nTry '" << kProgram << " --help' for more information.\n";
    std::exit(2);
}

[[noreturn]] void fail(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\n";
    std::exit(1);
}

// strtol stops at the first character it cannot use, so "12x" leaves `end` on the x and is
// refused. Empty text needs its own test: it would otherwise read as 0, which --seed accepts. A
// number too large for a long comes back as the type's limit, which lies outside the ranges main
// asks for.
long wholeNumber(const std::string& option, const std::string& text, long lowest, long highest) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lowest || value > highest)
        mistake(option + " takes a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
                text + "'");
    return value;
}

// The size is compared first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. Case counts: "page.PNG" does not end in ".png".
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The page laid out again with `codeText` in its code, the cheque area's pixels read back
// from the page's raster at each picture pixel's centre.
RgbImage reprintedWithCode(const RgbImage& page, double dotsPerInch, const paper::PaperSize& paper,
                           paper::SlipPoint slipOnPage, const std::string& codeText) {
    // Holds either the parsed code or a message saying what is wrong with the text.
    auto parsed = parsePrintedCode(codeText);
    if (const std::string* wrong = std::get_if<std::string>(&parsed)) mistake("--code: " + *wrong);
    const PrintedCode& code = std::get<PrintedCode>(parsed);
    const std::optional<paper::QrModules> modules = paper::encodeQrCode(codeText);
    if (!modules) mistake("--code: the text does not fit a QR code");
    // Starts with no pixels; the loops append three bytes a pixel, row by row from the top, so
    // their order is the picture's layout.
    RgbImage cheque{paper::kChequeWidthPixels, paper::kChequeHeightPixels, {}};
    cheque.rgb.reserve(std::size_t(cheque.width) * std::size_t(cheque.height) * 3);
    const double pixelsPerMm = dotsPerInch / 25.4;
    for (int y = 0; y < cheque.height; ++y)
        for (int x = 0; x < cheque.width; ++x) {
            // Adding 0.5 aims at the middle of the picture pixel, and the cast takes the raster
            // pixel that contains that point. One raster pixel is read for each picture pixel,
            // with no averaging. At 300 dpi a millimetre is about 11.81 raster pixels.
            const int u = int((slipOnPage.x + (x + 0.5) * paper::kMillimetresPerPicturePixel) * pixelsPerMm);
            const int v = int((slipOnPage.y + (y + 0.5) * paper::kMillimetresPerPicturePixel) * pixelsPerMm);
            // Checked before the pixel is addressed. A --dpi higher than the page was rasterised
            // at can also end here, since it stretches the positions beyond the raster.
            if (u < 0 || v < 0 || u >= page.width || v >= page.height) fail("the page is smaller than a printed page");
            const std::uint8_t* p = &page.rgb[(std::size_t(v) * std::size_t(page.width) + std::size_t(u)) * 3];
            cheque.rgb.insert(cheque.rgb.end(), p, p + 3);
        }
    // The printed lines come from the parsed code while the QR modules encode the text as given,
    // so both name the same reference and key.
    const std::vector<std::string> lines = paper::printedTextLines(formatChequeReference(code.reference), code.keyId);
    // Rasterised at the resolution of the page it replaces and on the same paper, so the caller's
    // `dotsPerInch` and slip position still describe the result.
    return paper::rasterisePage(paper::layOutPage(cheque, *modules, lines, paper), dotsPerInch);
}

} // namespace

// Checks all the arguments before reading the page, then reprints it if asked, draws the settings,
// simulates the capture and writes it. The settings are printed last, so they appear only when the
// output was written.
int main(int argc, char** argv) {
    channel::CaptureKind kind = channel::CaptureKind::photo;
    std::uint64_t seed = 1;
    double dotsPerInch = 300;
    int frameWidth = 0, frameHeight = 0;
    std::optional<std::string> codeText;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures `i` by reference and moves it on, so the loop does not see the value again as
        // an option or a file. The next argument is taken whatever it looks like, even with a
        // leading dash.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) mistake(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::cout << "Usage: " << kProgram << " [--scan | --photo] [--seed N] [--dpi N] [--frame WxH] [--code TEXT]\n"
                      << "           PAGE.png OUTPUT\n"
                      << "A simulated scan or phone photo of a page that cheque12-snapshot --print wrote as a PNG at\n"
                      << "--dpi (300 by default). OUTPUT ends in .jpg or .png. Every effect is drawn from --seed.\n"
                      << "--code reprints the page with TEXT in its QR code first, as a forger would.\n";
            return 0;
        } else if (arg == "--scan") {
            kind = channel::CaptureKind::scan;
        } else if (arg == "--photo") {
            kind = channel::CaptureKind::photo;
        } else if (arg == "--seed") {
            seed = std::uint64_t(wholeNumber(arg, value(), 0, 2'000'000'000));
        } else if (arg == "--dpi") {
            dotsPerInch = double(wholeNumber(arg, value(), 150, 1200));
        } else if (arg == "--frame") {
            const std::string frame = value();
            // Splits at the first x: "4000x3000" gives 4000 and 3000. In "4000x3000x2" the second
            // part is "3000x2", which wholeNumber refuses.
            const std::size_t x = frame.find('x');
            if (x == std::string::npos) mistake("--frame takes WIDTHxHEIGHT, not '" + frame + "'");
            frameWidth = int(wholeNumber(arg, frame.substr(0, x), 1000, 8000));
            frameHeight = int(wholeNumber(arg, frame.substr(x + 1), 1000, 8000));
        } else if (arg == "--code") {
            codeText = value();
        } else if (arg.starts_with("-")) {
            // Comes after the known options and before the file names, so a file whose name begins
            // with a dash has to be given with a path, as in ./-page.png.
            mistake("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) mistake("give the page and the output file");
    const std::string& output = files[1];
    const bool png = endsWith(output, ".png");
    // Tested before the page is read, so a wrong ending is reported without doing the slow work.
    if (!png && !endsWith(output, ".jpg") && !endsWith(output, ".jpeg")) mistake("the output must end in .jpg or .png");

    auto read = paper::readCaptureFile(files[0]);
    if (const std::string* failure = std::get_if<std::string>(&read)) fail(files[0] + ": " + *failure);
    // Moved out of the result, as a page raster is large; `read` is not used again.
    RgbImage page = std::get<RgbImage>(std::move(read));
    // The page's paper from its width; the slip lies where the print puts it on that paper.
    const double widthMm = page.width * 25.4 / dotsPerInch;
    // The limit is halfway between the two widths, 210 mm and 215.9 mm, so about 212.95 mm. At 300
    // dpi a page 2480 pixels wide comes to 209.97 mm and is A4; one of 2550 comes to 215.9 mm and
    // is Letter. The width is worked out from --dpi, so that must be the resolution the page was
    // made at.
    const paper::PaperSize& paper = widthMm > (paper::kA4.widthMm + paper::kLetter.widthMm) / 2 ? paper::kLetter : paper::kA4;
    const paper::SlipPoint slipOnPage{paper::chequeLeftOnPageMm(paper), paper::kChequeTopOnPageMm};

    if (codeText) page = reprintedWithCode(page, dotsPerInch, paper, slipOnPage, *codeText);

    channel::ChannelSettings settings = channel::drawSettings(seed, kind);
    // Zero means --frame was not given, since the option takes nothing below 1000. It replaces the
    // drawn size, so it must follow drawSettings; for a scan it has no effect.
    if (frameWidth > 0 && kind == channel::CaptureKind::photo) {
        settings.capture.frameWidth = frameWidth;
        settings.capture.frameHeight = frameHeight;
    }
    settings.file.jpeg = !png;
    const channel::SimulatedCapture capture = channel::simulateCapture({page, dotsPerInch, slipOnPage}, settings);
    std::ofstream file(output, std::ios::binary);
    file.write(reinterpret_cast<const char*>(capture.file.data()), std::streamsize(capture.file.size()));
    // Flushing pushes out what is still buffered, so a file that could not be opened and a full
    // disk are both caught here.
    if (!file.flush()) fail(output + ": cannot be written");
    std::cout << channel::describe(settings) << "\n";
    return 0;
}
