// The page's checker has no QR reader (zxing-cpp does not build for the browser here):
// the code is never read, and the check takes the cheque the page's address names.
#include "paper/capture_geometry.h"

namespace paper {

std::optional<std::string> readQrCode(const RgbImage&, const CaptureGeometry*) { return std::nullopt; }

} // namespace paper
