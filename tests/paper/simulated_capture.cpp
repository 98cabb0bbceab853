// A simulated scan or phone photo of a page `cheque12-snapshot --print` wrote as a PNG:
//   cheque12-simulated-capture [--scan | --photo] [--seed N] [--dpi N] [--frame WxH] PAGE.png OUTPUT
// OUTPUT ends in .jpg (the channel's JPEG quality) or .png. The settings drawn are printed.
#include "paper/image_reading.h"
#include "tests/paper/capture_channel.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char* const kProgram = "cheque12-simulated-capture";

[[noreturn]] void mistake(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\nTry '" << kProgram << " --help' for more information.\n";
    std::exit(2);
}

[[noreturn]] void fail(const std::string& line) {
    std::cerr << kProgram << ": " << line << "\n";
    std::exit(1);
}

long wholeNumber(const std::string& option, const std::string& text, long lowest, long highest) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lowest || value > highest)
        mistake(option + " takes a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not '" +
                text + "'");
    return value;
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

int main(int argc, char** argv) {
    channel::CaptureKind kind = channel::CaptureKind::photo;
    std::uint64_t seed = 1;
    double dotsPerInch = 300;
    int frameWidth = 0, frameHeight = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) mistake(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::cout << "Usage: " << kProgram << " [--scan | --photo] [--seed N] [--dpi N] [--frame WxH] PAGE.png OUTPUT\n"
                      << "A simulated scan or phone photo of a page that cheque12-snapshot --print wrote as a PNG at\n"
                      << "--dpi (300 by default). OUTPUT ends in .jpg or .png. Every effect is drawn from --seed.\n";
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
            const std::size_t x = frame.find('x');
            if (x == std::string::npos) mistake("--frame takes WIDTHxHEIGHT, not '" + frame + "'");
            frameWidth = int(wholeNumber(arg, frame.substr(0, x), 1000, 8000));
            frameHeight = int(wholeNumber(arg, frame.substr(x + 1), 1000, 8000));
        } else if (arg.starts_with("-")) {
            mistake("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) mistake("give the page and the output file");
    const std::string& output = files[1];
    const bool png = endsWith(output, ".png");
    if (!png && !endsWith(output, ".jpg") && !endsWith(output, ".jpeg")) mistake("the output must end in .jpg or .png");

    auto read = paper::readCaptureFile(files[0]);
    if (const std::string* failure = std::get_if<std::string>(&read)) fail(files[0] + ": " + *failure);
    const RgbImage& page = std::get<RgbImage>(read);
    // The page's paper from its width; the slip lies where the print puts it on that paper.
    const double widthMm = page.width * 25.4 / dotsPerInch;
    const paper::PaperSize& paper = widthMm > (paper::kA4.widthMm + paper::kLetter.widthMm) / 2 ? paper::kLetter : paper::kA4;
    const paper::SlipPoint slipOnPage{paper::chequeLeftOnPageMm(paper), paper::kChequeTopOnPageMm};

    channel::ChannelSettings settings = channel::drawSettings(seed, kind);
    if (frameWidth > 0 && kind == channel::CaptureKind::photo) {
        settings.capture.frameWidth = frameWidth;
        settings.capture.frameHeight = frameHeight;
    }
    settings.file.jpeg = !png;
    const channel::SimulatedCapture capture = channel::simulateCapture({page, dotsPerInch, slipOnPage}, settings);
    std::ofstream file(output, std::ios::binary);
    file.write(reinterpret_cast<const char*>(capture.file.data()), std::streamsize(capture.file.size()));
    if (!file.flush()) fail(output + ": cannot be written");
    std::cout << channel::describe(settings) << "\n";
    return 0;
}
