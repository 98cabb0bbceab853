#pragma once
// The benchmarks' 12-megapixel phone photo of the printed cheque: the capture benchmarks
// time their work on the same scene, with the QR code each one needs.
#include "tests/synthetic_capture.h"

#include <utility>
#include <vector>

inline synthetic::Capture twelveMegapixelPhoto(int qrSide, std::vector<bool> qrModules) {
    synthetic::Scene scene;
    scene.camera = {16.5, 12, 15, 0.96, -0.03, 300};
    scene.width = 4000;
    scene.height = 3000;
    scene.blurPixels = 1.2;
    scene.noiseLevels = 4;
    scene.lightFalloff = 0.3;
    scene.qrSide = qrSide;
    scene.qrModules = std::move(qrModules);
    return synthetic::photograph(scene, synthetic::redrawn().frames.back(),
                                 synthetic::redrawn().palette);
}
