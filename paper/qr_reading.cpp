// The QR code beside the cheque, read by zxing-cpp, asked for QR codes only: a general
// reader can take a blurred QR code for a linear barcode.
#define ZX_USE_UTF8 1
#include "paper/capture_geometry.h"
#include "paper/code_area.h"

#include <ZXing/ReadBarcode.h>

namespace paper {

namespace {

std::optional<std::string> readView(const ZXing::ImageView& image) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

} // namespace

std::optional<std::string> readQrCode(const RgbImage& capture, const CaptureGeometry* where) {
    if (capture.width <= 0 || capture.height <= 0 ||
        capture.rgb.size() != std::size_t(capture.width) * std::size_t(capture.height) * 3)
        return std::nullopt;
    if (where) {
        const CodeArea area = straightenedCodeArea(capture, *where);
        if (auto text = readView({area.luminance.data(), area.side, area.side, ZXing::ImageFormat::Lum})) return text;
    }
    return readView({capture.rgb.data(), capture.width, capture.height, ZXing::ImageFormat::RGB});
}

} // namespace paper
