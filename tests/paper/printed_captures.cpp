#include "tests/paper/printed_captures.h"

#include "paper/printed_code.h"
#include "paper/qr_encoding.h"
#include "tools/screen_run.h"

#include <stdexcept>

namespace channel {

ChequeScreen drawCheque(const ChequeReference& reference) {
    ScreenRequest request;
    request.cheque = reference;
    auto screens = runToScreen(request);
    if (const std::string* failure = std::get_if<std::string>(&screens)) throw std::runtime_error(*failure);
    const RunScreens& run = std::get<RunScreens>(screens);
    return {run.frames.back(), run.palette};
}

paper::PrintedPage printPage(const Framebuffer& picture, const Palette& palette, const ChequeReference& reference) {
    const std::optional<paper::QrModules> code = paper::encodeQrCode(printedCodeText(reference, ""));
    if (!code) throw std::runtime_error("the reference does not fit a QR code");
    const std::vector<std::string> lines = paper::printedTextLines(formatChequeReference(reference));
    return paper::layOutPage(paper::chequeAreaOf(picture, palette), *code, lines, paper::kA4);
}

SimulatedCapture printAndCapture(const paper::PrintedPage& page, double dotsPerInch, const ChannelSettings& settings) {
    const RgbImage raster = paper::rasterisePage(page, dotsPerInch);
    return simulateCapture({raster, dotsPerInch, page.slipOnPage}, settings);
}

} // namespace channel
