/*
 * Turns a cheque reference into a simulated scan or photo: the screen is drawn, laid out on an A4
 * page with its QR code and text, rasterised, then put through the capture channel. A seeded case
 * takes the same path, with an alteration made to the picture before the page is laid out.
 * Failures to draw or encode are thrown as exceptions. A separate helper runs shell commands and
 * collects what they print.
 */
#include "tests/paper/printed_captures.h"

#include "paper/printed_code.h"
#include "paper/qr_encoding.h"
#include "tests/paper/seeded_random.h"
#include "tools/screen_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace channel {

ChequeScreen drawCheque(const ChequeReference& reference) {
    ScreenRequest request;
    request.cheque = reference;
    auto screens = runToScreen(request);
    if (const std::string* failure = std::get_if<std::string>(&screens)) throw std::runtime_error(*failure);
    const RunScreens& run = std::get<RunScreens>(screens);
    // The last frame of the run is taken as the cheque's picture.
    return {run.frames.back(), run.palette};
}

// The code and the text lines come from the reference, not from the picture, so an altered picture
// still carries the claim of the cheque it was made from.
paper::PrintedPage printPage(const Framebuffer& picture, const Palette& palette, const ChequeReference& reference,
                             const std::string& keyId, std::span<const std::uint8_t> signature) {
    const std::optional<paper::QrModules> code = paper::encodeQrCode(printedCodeText(reference, "", keyId, signature));
    if (!code) throw std::runtime_error("the reference does not fit a QR code");
    const std::vector<std::string> lines = paper::printedTextLines(formatChequeReference(reference), keyId);
    return paper::layOutPage(paper::chequeAreaOf(picture, palette), *code, lines, paper::kA4);
}

SimulatedCapture printAndCapture(const paper::PrintedPage& page, double dotsPerInch, const ChannelSettings& settings) {
    const RgbImage raster = paper::rasterisePage(page, dotsPerInch);
    return simulateCapture({raster, dotsPerInch, page.slipOnPage}, settings);
}

// Only the place differs: place 1 of a moment gives place 2 of the same moment.
ChequeReference otherChequeOf(const ChequeReference& reference) {
    ChequeReference other = reference;
    other.place = reference.place + 1;
    return other;
}

CaptureCase envelopeCase(std::uint64_t seed, std::optional<AlterationKind> alteration) {
    SeededRandom random(seed);
    CaptureCase chequeCase;
    // Each draw advances the generator, so a draw added or moved here changes the values after it
    // for a given seed.
    chequeCase.reference.year = random.whole(1990, 2040);
    chequeCase.reference.month = random.whole(1, 12);
    // Stopping at 28 keeps the date valid in every month, February included.
    chequeCase.reference.day = random.whole(1, 28);
    // A day has 24 * 3600 * 100 = 8,640,000 hundredths, so the highest draw is 23:59:59.99.
    chequeCase.reference.hundredthsSinceMidnight = random.whole(0, 8'639'999);
    chequeCase.reference.place = random.whole(1, 3);
    chequeCase.alteration = alteration;
    chequeCase.alterationSeed = random.next();
    chequeCase.printDotsPerInch = random.chance(0.5) ? 300 : 600;
    chequeCase.settings = drawSettings(random.next(), random.chance(0.4) ? CaptureKind::scan : CaptureKind::photo);
    return chequeCase;
}

CaseCapture captureCase(const CaptureCase& chequeCase) {
    ChequeScreen screen = drawCheque(chequeCase.reference);
    CaseCapture result;
    if (chequeCase.alteration) {
        // A second cheque is drawn only when its pattern is needed; other kinds get the unaltered
        // picture for this argument.
        const Framebuffer other = *chequeCase.alteration == AlterationKind::otherPattern
                                      ? drawCheque(otherChequeOf(chequeCase.reference)).pixels
                                      : screen.pixels;
        Alteration alteration = alter(screen.pixels, *chequeCase.alteration, chequeCase.alterationSeed, other);
        screen.pixels = alteration.picture;
        result.expectedRegion = alteration.region;
        result.alterationMade = alteration.what;
    }
    const paper::PrintedPage page = printPage(screen.pixels, screen.palette, chequeCase.reference);
    result.capture = printAndCapture(page, chequeCase.printDotsPerInch, chequeCase.settings);
    return result;
}

// Only standard output is collected; a command that wants its errors caught or dropped must
// redirect them itself.
Ran run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    // A shell ended by a signal has no exit code and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace channel
