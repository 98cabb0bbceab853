#pragma once
// Where a printed cheque lies in a capture of it (a scan or a photo): found from its four
// marks, then refined on the cheque's own face against its redraw, to a few hundredths of
// a millimetre on the paper.
#include "display/device.h"
#include "paper/print_layout.h"
#include "paper/rgb_image.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace paper {

struct CapturePoint {
    double x, y; // capture pixels; pixel (i, j) covers [i, i+1) x [j, j+1)
};

// A projective map of the plane, row by row, acting on (x, y, 1).
using Homography = std::array<double, 9>;

// The map from the slip (mm) to the capture: a smooth displacement on the slip (paper not
// flat), a homography (the view of a plane), then a camera lens's radial distortion.
struct CaptureGeometry {
    Homography slipToCapture{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The lens moves a point the homography puts r from lensCentre outward by
    // lensDistortion * r^3 / lensRadius^2: lensRadius is the capture's half diagonal, so
    // that the distortion is the shift at the capture's corner, relative. A lensRadius of
    // 0 models no lens.
    double lensDistortion = 0;
    CapturePoint lensCentre{0, 0};
    double lensRadius = 0;
    // Displacements (mm) at the nodes of a regular grid over the slip, row by row, each
    // pair (dx, dy); empty for none. Between nodes bilinear, beyond them the nearest edge.
    std::vector<double> displacement;
    // The registration's remaining error: the root mean square distance (mm on the
    // paper) between where the face's patches were matched and where the map puts them;
    // negative before any refinement.
    double residualMm = -1;

    CapturePoint toCapture(SlipPoint point) const;
    // The scale over the cheque: the capture pixels a picture pixel spans, at the corner
    // of the cheque where it is smallest.
    double capturePixelsPerPicturePixel() const;
};

// The displacement grid: its nodes span the cheque and a little beyond, kMeshStepMm apart.
inline constexpr int kMeshColumns = 24, kMeshRows = 10;
inline constexpr double kMeshLeftMm = -3.0, kMeshTopMm = -3.0;
inline constexpr double kMeshStepMm = (kChequeWidthMm + 6.0) / (kMeshColumns - 1);
static_assert(kMeshTopMm + (kMeshRows - 1) * kMeshStepMm > kChequeHeightMm + 3.0);

// The smallest scale a capture is checked at.
inline constexpr double kFewestCapturePixelsPerPicturePixel = 1.5;

// The cheque from its four marks, or the reason it cannot be checked (one line).
std::variant<CaptureGeometry, std::string> findSlip(const RgbImage& capture);

// The geometry refined on the cheque's face: `redraw` is the screen the cheque should
// show (its cheque area is what was printed) in `palette`'s colours.
CaptureGeometry refineOnCheque(const RgbImage& capture, const CaptureGeometry& coarse,
                               const Framebuffer& redraw, const Palette& palette);

// The cheque area resampled: 584*s x 213*s, sample (u, v) at picture-pixel position
// ((u+0.5)/s, (v+0.5)/s) of the cheque area.
RgbImage straightenCheque(const RgbImage& capture, const CaptureGeometry& geometry, int samplesPerPixel);

// The capture's blur, print and camera together, measured across the marks' sides (solid
// black on white, so sharp as printed): a Gaussian's sigma in picture pixels, the median
// over the sides; negative when no side can be measured.
double markEdgeBlur(const RgbImage& capture, const CaptureGeometry& geometry);

// The text of the QR code printed beside the cheque, if it can be read; with a geometry
// the code's area is straightened first, so that small captures read too.
std::optional<std::string> readQrCode(const RgbImage& capture, const CaptureGeometry* where);

// Helpers shared by the geometry and its tests.
CapturePoint applyHomography(const Homography& h, double x, double y);
std::optional<Homography> invertHomography(const Homography& h);
// The homography taking each `from` point to its `to` point, least squares for more than
// four; nothing when the points are degenerate.
std::optional<Homography> fitHomography(const std::vector<SlipPoint>& from, const std::vector<CapturePoint>& to);

} // namespace paper
