// The QR code beside the cheque, read by zxing-cpp, asked for QR codes only: a general
// reader can take a blurred QR code for a linear barcode.
#define ZX_USE_UTF8 1
#include "paper/capture_geometry.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

namespace paper {

namespace {

// The code's area (the largest code the print makes and its quiet zone, with a margin),
// straightened at kPixelsPerModule: zxing needs at least three a module.
constexpr double kPixelsPerModule = 5.0;
constexpr double kAreaMm = 48.0;

std::optional<std::string> readView(const ZXing::ImageView& image) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

std::vector<std::uint8_t> straightenedCodeArea(const RgbImage& capture, const CaptureGeometry& where, int side) {
    const double step = kQrModuleMm / kPixelsPerModule;
    const double left = kQrLeftMm - 2.0, top = kQrTopMm - 2.0;
    std::vector<std::uint8_t> luminance(std::size_t(side) * std::size_t(side), 255);
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            CapturePoint c = where.toCapture({left + (u + 0.5) * step, top + (v + 0.5) * step});
            int x = int(std::floor(c.x)), y = int(std::floor(c.y));
            if (x < 0 || y < 0 || x >= capture.width || y >= capture.height) continue; // paper white beyond
            // The nearest pixel: the code's modules are wide enough that bilinear buys nothing.
            const std::uint8_t* p = &capture.rgb[(std::size_t(y) * std::size_t(capture.width) + std::size_t(x)) * 3];
            luminance[std::size_t(v) * std::size_t(side) + std::size_t(u)] =
                std::uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    return luminance;
}

} // namespace

std::optional<std::string> readQrCode(const RgbImage& capture, const CaptureGeometry* where) {
    if (capture.width <= 0 || capture.height <= 0 ||
        capture.rgb.size() != std::size_t(capture.width) * std::size_t(capture.height) * 3)
        return std::nullopt;
    if (where) {
        int side = int(kAreaMm / (kQrModuleMm / kPixelsPerModule));
        std::vector<std::uint8_t> area = straightenedCodeArea(capture, *where, side);
        if (auto text = readView({area.data(), side, side, ZXing::ImageFormat::Lum})) return text;
    }
    return readView({capture.rgb.data(), capture.width, capture.height, ZXing::ImageFormat::RGB});
}

} // namespace paper
