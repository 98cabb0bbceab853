#pragma once
// A printed slip photographed or scanned, made up exactly: the cheque area in its redraw's
// colours, the four marks, a QR code, on a sheet of paper lying on a desk, seen through a
// known camera (rotation, tilt, print scale, lens distortion), then blurred, lit unevenly
// and made noisy. The tests know where every point of the slip went.
#include "paper/capture_geometry.h"
#include "tools/screen_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace synthetic {

using paper::CapturePoint;
using paper::SlipPoint;

// The screen of one cheque, to print and to check against.
inline const RunScreens& redrawn() {
    static const RunScreens screens = [] {
        ScreenRequest request;
        request.cheque = ChequeReference{2026, 12, 24, 4529678, 3};
        return std::get<RunScreens>(runToScreen(request));
    }();
    return screens;
}

struct Colour {
    double red, green, blue;
};

struct Camera {
    double pixelsPerMm = 11.81;  // at the slip's centre, before the tilt
    double rotationDegrees = 0;  // of the slip in the picture, clockwise
    double tiltDegrees = 0;      // of the paper about the picture's horizontal axis
    double printScale = 1.0;     // the printer's shrinking of the page
    double radial = 0;           // lens distortion at the picture's corners, as a fraction of their distance
    double distanceMm = 300;     // from the lens to the slip's centre: the perspective's strength
};

struct Scene {
    Camera camera;
    Colour paper{245, 243, 236};
    Colour desk{70, 90, 120};
    Colour ink{25, 25, 28};
    double lightFalloff = 0;   // the light's fall from the left edge to the right, as a fraction
    double blurPixels = 0.6;   // Gaussian sigma
    double noiseLevels = 2.0;  // Gaussian sigma, in 8-bit levels
    bool withMarks = true;
    unsigned seed = 1;
    // The paper sheet's extent on the slip (mm).
    double paperLeft = -20, paperTop = -20, paperRight = 196, paperBottom = 122;
    // Picture margins of desk around the sheet's bounding box (capture pixels).
    int margin = 60;
    // The picture's size; 0 for the sheet's bounding box and the margin.
    int width = 0, height = 0;
    // QR modules, row by row, side x side, drawn at the layout's place; empty for none.
    std::vector<bool> qrModules;
    int qrSide = 0;
};

// Where the camera puts a slip point, and back.
class View {
  public:
    View(const Camera& camera, int width, int height, CapturePoint centre)
        : camera_(camera), width_(width), height_(height), centre_(centre), halfDiagonal_(std::hypot(width, height) / 2) {}

    CapturePoint toCapture(SlipPoint p) const { return distort(project(p)); }
    SlipPoint toSlip(CapturePoint c) const { return unproject(undistort(c)); }

    // Capture pixels a slip millimetre spans at p (sqrt of the area scale).
    double pixelsPerMmAt(SlipPoint p) const {
        const double d = 0.01;
        CapturePoint o = toCapture(p), x = toCapture({p.x + d, p.y}), y = toCapture({p.x, p.y + d});
        return std::sqrt(std::fabs((x.x - o.x) * (y.y - o.y) - (x.y - o.y) * (y.x - o.x))) / d;
    }

  private:
    static constexpr double kSlipCentreX = paper::kChequeWidthMm / 2, kSlipCentreY = paper::kChequeHeightMm / 2 + 10;
    double angle() const { return camera_.rotationDegrees * std::acos(-1.0) / 180; }
    double tilt() const { return camera_.tiltDegrees * std::acos(-1.0) / 180; }
    double focal() const { return camera_.pixelsPerMm * camera_.distanceMm; }

    CapturePoint project(SlipPoint p) const {
        double sx = camera_.printScale * (p.x - kSlipCentreX), sy = camera_.printScale * (p.y - kSlipCentreY);
        double qx = std::cos(angle()) * sx - std::sin(angle()) * sy;
        double qy = std::sin(angle()) * sx + std::cos(angle()) * sy;
        double y = qy * std::cos(tilt()), z = camera_.distanceMm + qy * std::sin(tilt());
        return {centre_.x + focal() * qx / z, centre_.y + focal() * y / z};
    }
    SlipPoint unproject(CapturePoint c) const {
        double a = (c.x - centre_.x) / focal(), b = (c.y - centre_.y) / focal();
        double qy = b * camera_.distanceMm / (std::cos(tilt()) - b * std::sin(tilt()));
        double qx = a * (camera_.distanceMm + qy * std::sin(tilt()));
        double sx = std::cos(angle()) * qx + std::sin(angle()) * qy;
        double sy = -std::sin(angle()) * qx + std::cos(angle()) * qy;
        return {sx / camera_.printScale + kSlipCentreX, sy / camera_.printScale + kSlipCentreY};
    }
    CapturePoint distort(CapturePoint c) const {
        if (camera_.radial == 0) return c;
        double dx = c.x - width_ / 2.0, dy = c.y - height_ / 2.0;
        double f = 1 + camera_.radial * (dx * dx + dy * dy) / (halfDiagonal_ * halfDiagonal_);
        return {width_ / 2.0 + dx * f, height_ / 2.0 + dy * f};
    }
    CapturePoint undistort(CapturePoint c) const {
        CapturePoint u = c;
        for (int k = 0; k < 8; ++k) {
            CapturePoint d = distort(u);
            u.x += c.x - d.x, u.y += c.y - d.y;
        }
        return u;
    }

    Camera camera_;
    int width_, height_;
    CapturePoint centre_;
    double halfDiagonal_;
};

struct Capture {
    RgbImage image;
    View view;
};

inline Colour slipColour(const Scene& scene, const Framebuffer& redraw, const Palette& palette, SlipPoint p) {
    if (p.x < scene.paperLeft || p.y < scene.paperTop || p.x >= scene.paperRight || p.y >= scene.paperBottom)
        return scene.desk;
    if (p.x >= 0 && p.y >= 0 && p.x < paper::kChequeWidthMm && p.y < paper::kChequeHeightMm) {
        int column = std::min(int(p.x / paper::kMillimetresPerPicturePixel), paper::kChequeWidthPixels - 1);
        int row = std::min(int(p.y / paper::kMillimetresPerPicturePixel), paper::kChequeHeightPixels - 1);
        Rgb6 c = palette[redraw[std::size_t(kChequeArea.top + row) * kScreenWidth + std::size_t(kChequeArea.left + column)]];
        return {double(eightBitLevel(c.red)), double(eightBitLevel(c.green)), double(eightBitLevel(c.blue))};
    }
    if (scene.withMarks)
        for (SlipPoint c : paper::kMarkCentres)
            if (std::fabs(p.x - c.x) < paper::kMarkSideMm / 2 && std::fabs(p.y - c.y) < paper::kMarkSideMm / 2)
                return scene.ink;
    if (scene.qrSide > 0) {
        double left = paper::kQrLeftMm + paper::kQrQuietModules * paper::kQrModuleMm;
        double top = paper::kQrTopMm + paper::kQrQuietModules * paper::kQrModuleMm;
        int i = int(std::floor((p.x - left) / paper::kQrModuleMm)), j = int(std::floor((p.y - top) / paper::kQrModuleMm));
        if (i >= 0 && j >= 0 && i < scene.qrSide && j < scene.qrSide && scene.qrModules[std::size_t(j * scene.qrSide + i)])
            return scene.ink;
    }
    return scene.paper;
}

// Gaussian blur of one channel plane, across then down.
inline void blur(std::vector<float>& plane, int width, int height, double sigma) {
    if (sigma <= 0) return;
    int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    float sum = 0;
    for (int k = -reach; k <= reach; ++k) sum += kernel[std::size_t(k + reach)] = float(std::exp(-k * k / (2 * sigma * sigma)));
    for (float& k : kernel) k /= sum;
    std::vector<float> out(plane.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int k = -reach; k <= reach; ++k)
                v += kernel[std::size_t(k + reach)] * plane[std::size_t(y) * std::size_t(width) + std::size_t(std::clamp(x + k, 0, width - 1))];
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = 0;
            for (int k = -reach; k <= reach; ++k)
                v += kernel[std::size_t(k + reach)] * out[std::size_t(std::clamp(y + k, 0, height - 1)) * std::size_t(width) + std::size_t(x)];
            plane[std::size_t(y) * std::size_t(width) + std::size_t(x)] = v;
        }
}

// The capture: sized to hold the sheet and a margin of desk around it.
inline Capture photograph(const Scene& scene, const Framebuffer& redraw, const Palette& palette) {
    // First where the sheet's corners fall with the slip centred at the origin.
    Camera straight = scene.camera;
    straight.radial = 0;
    View undistorted(straight, 0, 0, {0, 0});
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double t = 0; t <= 1.0; t += 0.125)
        for (SlipPoint p : {SlipPoint{scene.paperLeft + t * (scene.paperRight - scene.paperLeft), scene.paperTop},
                            SlipPoint{scene.paperLeft + t * (scene.paperRight - scene.paperLeft), scene.paperBottom},
                            SlipPoint{scene.paperLeft, scene.paperTop + t * (scene.paperBottom - scene.paperTop)},
                            SlipPoint{scene.paperRight, scene.paperTop + t * (scene.paperBottom - scene.paperTop)}}) {
            CapturePoint c = undistorted.toCapture(p);
            x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
        }
    int width = scene.width > 0 ? scene.width : int(x1 - x0) + 2 * scene.margin;
    int height = scene.height > 0 ? scene.height : int(y1 - y0) + 2 * scene.margin;
    View view(scene.camera, width, height, {(width - (x1 - x0)) / 2 - x0, (height - (y1 - y0)) / 2 - y0});
    std::vector<float> planes[3];
    for (auto& plane : planes) plane.assign(std::size_t(width) * std::size_t(height), 0.0f);
    // Each pixel the mean over its area: its four corners' colour where they agree, else
    // 8 x 8 samples, so that edges fall where they should to a small fraction of a pixel.
    auto sampleAt = [&](double x, double y) { return slipColour(scene, redraw, palette, view.toSlip({x, y})); };
    auto same = [](Colour a, Colour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour corners[4] = {sampleAt(x + 0.0625, y + 0.0625), sampleAt(x + 0.9375, y + 0.0625),
                                 sampleAt(x + 0.0625, y + 0.9375), sampleAt(x + 0.9375, y + 0.9375)};
            Colour mean = corners[0];
            if (!same(corners[0], corners[1]) || !same(corners[0], corners[2]) || !same(corners[0], corners[3])) {
                const int sub = 8;
                mean = {0, 0, 0};
                for (int j = 0; j < sub; ++j)
                    for (int i = 0; i < sub; ++i) {
                        Colour c = sampleAt(x + (i + 0.5) / sub, y + (j + 0.5) / sub);
                        mean.red += c.red / (sub * sub), mean.green += c.green / (sub * sub), mean.blue += c.blue / (sub * sub);
                    }
            }
            std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            planes[0][at] = float(mean.red);
            planes[1][at] = float(mean.green);
            planes[2][at] = float(mean.blue);
        }
    for (auto& plane : planes) blur(plane, width, height, scene.blurPixels);
    std::mt19937 random(scene.seed);
    std::normal_distribution<float> noise(0.0f, float(scene.noiseLevels));
    RgbImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float light = float(1.0 - scene.lightFalloff * x / width);
            for (int channel = 0; channel < 3; ++channel) {
                std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
                float v = planes[channel][at] * light + (scene.noiseLevels > 0 ? noise(random) : 0.0f);
                image.rgb[at * 3 + std::size_t(channel)] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    return {std::move(image), view};
}

// The largest distance (mm on the paper) between where the geometry and the camera put
// the points of a grid over the cheque, corners and edges included.
inline double worstRegistrationMm(const paper::CaptureGeometry& geometry, const View& view) {
    double worst = 0;
    for (int j = 0; j <= 12; ++j)
        for (int i = 0; i <= 30; ++i) {
            SlipPoint p{paper::kChequeWidthMm * i / 30, paper::kChequeHeightMm * j / 12};
            CapturePoint truth = view.toCapture(p), found = geometry.toCapture(p);
            worst = std::max(worst, std::hypot(truth.x - found.x, truth.y - found.y) / view.pixelsPerMmAt(p));
        }
    return worst;
}

} // namespace synthetic
