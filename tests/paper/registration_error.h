#pragma once
// How far a capture geometry puts the cheque from where the channel put it: the error over
// a grid of points across the cheque area, mm on the paper.
#include "paper/capture_geometry.h"
#include "paper/image_reading.h"
#include "tests/paper/capture_channel.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace channel {

struct RegistrationError {
    double rmsMm = 0, worstMm = 0;
    paper::SlipPoint worstAt{0, 0};
};

inline RegistrationError registrationError(const paper::CaptureGeometry& geometry, const CaptureTruth& truth) {
    RegistrationError error;
    double sum = 0;
    int count = 0;
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 16; ++i) {
            paper::SlipPoint p{i * paper::kChequeWidthMm / 16, j * paper::kChequeHeightMm / 8};
            paper::CapturePoint found = geometry.toCapture(p);
            CapturePosition real = truth.toCapture(p);
            double mm = std::hypot(found.x - real.x, found.y - real.y) / truth.pixelsPerMm(p);
            sum += mm * mm, ++count;
            if (mm > error.worstMm) error.worstMm = mm, error.worstAt = p;
        }
    error.rmsMm = std::sqrt(sum / count);
    return error;
}

// The capture as the check reads it: its file written at `path`, read back, removed.
inline RgbImage asTheCheckReadsIt(const SimulatedCapture& capture, const std::string& path) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(capture.file.data()),
                                                std::streamsize(capture.file.size()));
    auto read = paper::readCaptureFile(path);
    std::filesystem::remove(path);
    if (auto* image = std::get_if<RgbImage>(&read)) return std::move(*image);
    return capture.image;
}

} // namespace channel
