// The page reads the QR code itself, in its worker (zxing-wasm, a reader of its own with a
// wasm of its own, given the code's area the checker straightened), and hands the text to
// checkFoundCapture: checkCapture, which reads it here, is never called on the page.
#include "paper/capture_geometry.h"

namespace paper {

std::optional<std::string> readQrCode(const RgbImage&, const CaptureGeometry*) { return std::nullopt; }

} // namespace paper
