/*
 * Simulates a cheque page being printed and then scanned or photographed, and returns the image,
 * its encoded file and the mapping from slip to capture. simulateCapture finds the printed area,
 * cuts a sheet around it and fixes the geometry in CaptureTruth; that must be complete before the
 * print's resolution is chosen and before any pixel is traced back to the page. The sheet is then
 * laid down as ink dots and averaged into linear light, looked up for each capture pixel, blurred,
 * given noise and tone, and encoded. drawSettings supplies random settings for this and describe
 * prints them.
 */
#include "tests/paper/capture_channel.h"

#include "screen_files/png_image.h"
#include "tests/paper/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <jpeglib.h>
#include <numbers>
#include <stdexcept>

namespace channel {
namespace {

constexpr double kPi = std::numbers::pi;
double radians(double degrees) { return degrees * kPi / 180; }

// --- Colour -----------------------------------------------------------------------------

double linearToSrgb(double linear) {
    // The standard sRGB curve, straight near zero and a power above: linear 0.5 becomes about
    // 0.735. Expects input from 0 to 1.
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The inks' reflectance in linear light, red, green, blue: cyan, magenta, yellow, black.
constexpr std::array<LinearColour, 4> kInks{{
    {0.12, 0.55, 0.85},
    {0.80, 0.12, 0.45},
    {0.92, 0.85, 0.08},
    {0.04, 0.04, 0.05},
}};

// A printer driver's plain separation: the complement of the encoded levels, black taken
// out in full (grey component replacement), each ink's coverage through the tone curve.
std::array<double, 4> inkCoverage(const std::uint8_t* rgb, double toneGamma) {
    // For RGB (128, 64, 64) the complements are 0.498, 0.749, 0.749. Black takes 0.498, and the
    // rest is rescaled to what black leaves: cyan 0, magenta and yellow (0.749 - 0.498) / (1 -
    // 0.498) = 0.5, before the tone curve.
    const double c = 1 - rgb[0] / 255.0, m = 1 - rgb[1] / 255.0, y = 1 - rgb[2] / 255.0;
    const double k = std::min({c, m, y});
    std::array<double, 4> coverage{0, 0, 0, k};
    // Pure black has k = 1 and would divide by zero; its colour inks stay at 0.
    if (k < 1) {
        coverage[0] = (c - k) / (1 - k);
        coverage[1] = (m - k) / (1 - k);
        coverage[2] = (y - k) / (1 - k);
    }
    // Coverage 0 and 1 are fixed points. In between, an exponent above 1 lightens and one below 1
    // darkens: 0.5 becomes 0.42 at 1.25 and 0.57 at 0.8.
    for (double& ink : coverage) ink = std::pow(ink, toneGamma);
    return coverage;
}

// --- Planes and blur --------------------------------------------------------------------

std::vector<float> gaussianKernel(double sigma) {
    // Three sigmas on each side hold nearly all of the curve: sigma 0.4 gives radius 2 and 5
    // weights, sigma 1 gives radius 3 and 7 weights.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
    // The weights must sum to 1, or flat areas would change level.
    for (float& weight : kernel) weight = float(weight / sum);
    return kernel;
}

// Blurs `channels` interleaved channels of a width x height image in place, edges held.
template <typename Sample>
void blurInPlace(std::vector<Sample>& image, int width, int height, int channels, double sigma) {
    // Zero means no blur; the kernel would divide by it.
    if (sigma <= 0) return;
    const std::vector<float> kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    // Float samples pass unrounded and unlimited. Other types are rounded and held to 0 - 255, so
    // they are treated as bytes whatever their range.
    const auto store = [](float value) {
        if constexpr (std::is_same_v<Sample, float>)
            return value;
        else
            return Sample(std::clamp(value + 0.5f, 0.0f, 255.0f));
    };
    // A copy of the row or column with `radius` extra samples at each end. The sums read from it,
    // so results can overwrite the image without feeding back into later sums.
    std::vector<float> line(std::size_t(std::max(width, height) + 2 * radius) * channels);
    // Across each row, then down each column.
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? height : width, length = pass == 0 ? width : height;
        // Distance between neighbours along the line: one pixel in a row, one whole row in a
        // column.
        const std::size_t step = pass == 0 ? channels : std::size_t(width) * channels;
        for (int which = 0; which < count; ++which) {
            Sample* first = image.data() + (pass == 0 ? std::size_t(which) * width * channels : std::size_t(which) * channels);
            for (int i = -radius; i < length + radius; ++i) {
                // Positions beyond either end repeat the edge sample, so borders do not darken.
                const Sample* from = first + std::clamp(i, 0, length - 1) * step;
                for (int c = 0; c < channels; ++c) line[std::size_t(i + radius) * channels + c] = float(from[c]);
            }
            for (int i = 0; i < length; ++i) {
                for (int c = 0; c < channels; ++c) {
                    float sum = 0;
                    // The copy is shifted by `radius`, so t = radius reads sample i itself and the
                    // kernel lies centred on it.
                    for (int t = 0; t <= 2 * radius; ++t) sum += kernel[t] * line[std::size_t(i + t) * channels + c];
                    first[i * step + c] = store(sum);
                }
            }
        }
    }
}

// Smooth noise about 0 (-1 to 1): random values on a grid of `cell` pixels, bilinear between.
class SmoothNoise {
  public:
    // The two extra grid points give each position inside the image a neighbour to the right and
    // below: 100 pixels at a cell of 12 need int(8.33) + 2 = 10 columns, and the last pixel lies
    // between columns 8 and 9.
    SmoothNoise(std::uint64_t seed, int width, int height, double cell)
        : cell_(cell), columns_(int(width / cell) + 2), rows_(int(height / cell) + 2) {
        SeededRandom random(seed);
        values_.resize(std::size_t(columns_) * rows_);
        for (float& value : values_) value = float(random.uniform(-1, 1));
    }
    float at(double x, double y) const {
        // Stopping just short of the last grid point keeps ix at most columns_ - 2 and iy at most
        // rows_ - 2, so the four values read below exist.
        const double gx = std::clamp(x / cell_, 0.0, columns_ - 1.001), gy = std::clamp(y / cell_, 0.0, rows_ - 1.001);
        const int ix = int(gx), iy = int(gy);
        const double fx = gx - ix, fy = gy - iy;
        const float* row = &values_[std::size_t(iy) * columns_ + ix];
        return float((row[0] * (1 - fx) + row[1] * fx) * (1 - fy) + (row[columns_] * (1 - fx) + row[columns_ + 1] * fx) * fy);
    }

  private:
    double cell_;
    int columns_, rows_;
    std::vector<float> values_;
};

// --- Geometry ---------------------------------------------------------------------------

using Matrix = std::array<double, 9>;

// Matrices are stored row by row and act on column vectors: in multiply(a, b), b is applied first.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) product[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return product;
}

Matrix inverse(const Matrix& m) {
    // Cofactors of the first row, used both for the determinant and for the result's first column.
    // The matrix must not be singular, as the determinant is not checked.
    const double a = m[4] * m[8] - m[5] * m[7], b = m[5] * m[6] - m[3] * m[8], c = m[3] * m[7] - m[4] * m[6];
    const double determinant = m[0] * a + m[1] * b + m[2] * c;
    return {a / determinant,
            (m[2] * m[7] - m[1] * m[8]) / determinant,
            (m[1] * m[5] - m[2] * m[4]) / determinant,
            b / determinant,
            (m[0] * m[8] - m[2] * m[6]) / determinant,
            (m[2] * m[3] - m[0] * m[5]) / determinant,
            c / determinant,
            (m[1] * m[6] - m[0] * m[7]) / determinant,
            (m[0] * m[4] - m[1] * m[3]) / determinant};
}

CapturePosition apply(const Matrix& m, double x, double y) {
    // For a scan's mapping w is 1. For a photo's it is the point's distance along the camera's
    // view in mm, which is what makes farther parts smaller; it must not be 0.
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

Matrix translation(double x, double y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

// Rotation about the unit axis (ax, ay, 0) by `angle`, then about the view axis by `spin`.
Matrix cameraRotation(double spin, double axis, double angle) {
    const Matrix turn{std::cos(spin), -std::sin(spin), 0, std::sin(spin), std::cos(spin), 0, 0, 0, 1};
    const double ax = std::cos(axis), ay = std::sin(axis), c = std::cos(angle), s = std::sin(angle);
    const Matrix tilt{c + ax * ax * (1 - c), ax * ay * (1 - c),     ay * s,
                      ax * ay * (1 - c),     c + ay * ay * (1 - c), -ax * s,
                      -ay * s,               ax * s,                c};
    // `turn` is the right-hand factor and so acts first: the page is spun in its own plane, and
    // the tilt axis keeps its direction in the camera's view whatever the spin.
    return multiply(tilt, turn);
}

// Serves for page mm and for frame pixels alike. Right and bottom are outer edges, not last
// pixels, so a width is a plain difference.
struct Box {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The box around a page rectangle's four corners once through `m`.
Box projectedBox(const Matrix& m, const Box& rectangle) {
    // Starts inside out, so the first corner sets all four sides. Corners suffice because the
    // mapping keeps straight lines straight, as long as the rectangle is wholly in front of the
    // camera.
    Box box{1e300, 1e300, -1e300, -1e300};
    for (double x : {rectangle.left, rectangle.right})
        for (double y : {rectangle.top, rectangle.bottom}) {
            const CapturePosition p = apply(m, x, y);
            box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
        }
    return box;
}

// What the print put on the page, in page mm: everything darker than paper white.
Box printedBox(const PageRaster& page) {
    const RgbImage& image = page.image;
    // Also inside out; `right` still at -1 after the loops means that no printed pixel was found.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = &image.rgb[std::size_t(y) * image.width * 3];
        // The darkest of the three channels decides, so a pale tint that lowers just one of them
        // below 240 counts as print.
        for (int x = 0; x < image.width; ++x)
            if (std::min({row[3 * x], row[3 * x + 1], row[3 * x + 2]}) < 240) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    const double mmPerDot = 25.4 / page.dotsPerInch;
    if (right < 0) { // a blank page: the place where a slip would be
        const paper::SlipPoint o = page.slipOnPage;
        return {o.x - 10, o.y - 10, o.x + paper::kChequeWidthMm + 10, o.y + paper::kChequeHeightMm + 50};
    }
    // A pixel covers a whole step, so the far edges need + 1: at 300 dots per inch, last column
    // 299 ends at 300 * 25.4 / 300 = 25.4 mm.
    return {left * mmPerDot, top * mmPerDot, (right + 1) * mmPerDot, (bottom + 1) * mmPerDot};
}

// --- The print --------------------------------------------------------------------------

// The printed sheet in linear light, `reduction` printer dots to a sample each way.
struct PrintedSheet {
    Box mm;         // the sheet on the page
    // Falls as the reduction grows; photograph uses it to turn page mm into sample positions.
    double samplesPerMm;
    int width, height;
    std::vector<std::uint16_t> linear; // RGB, 0 - 65535
};

// A clustered-dot screen's threshold at printer dot (u, v) for ink `ink`: a round dot
// grown from each cell's centre, each ink's screen at its own angle.
class Screen {
  public:
    explicit Screen(const PrintEffects& print) {
        for (int ink = 0; ink < 4; ++ink) {
            // Offsets in the inks' order, cyan, magenta, yellow, black. Separate angles keep the
            // four dot grids from lying on top of one another.
            const double angle = radians(print.screenAngleDegrees + std::array{15.0, 75.0, 0.0, 45.0}[ink]);
            const double cellsPerDot = print.screenLinesPerInch / kPrinterDotsPerInch;
            cosine_[ink] = std::cos(angle) * cellsPerDot;
            sine_[ink] = std::sin(angle) * cellsPerDot;
        }
    }
    double threshold(int ink, int u, int v) const {
        // Taken at the dot's middle, then turned into the ink's own axes, where one unit is one
        // screen cell.
        const double x = u + 0.5, y = v + 0.5;
        const double s = x * cosine_[ink] + y * sine_[ink], t = -x * sine_[ink] + y * cosine_[ink];
        // Runs from about 0 at a cell's centre, where both cosines are 1, to about 1 at its
        // corner, where both are -1; halfway along one axis it is (2 + 1 - 1) / 4 = 0.5. Inking
        // where coverage exceeds this makes dots that grow outwards.
        return (2 - cosineOfTurns(s) - cosineOfTurns(t)) / 4;
    }

  private:
    static constexpr int kSteps = 1024;
    // cos(2 pi turns), from a table: the screen needs two for every dot of every ink.
    double cosineOfTurns(double turns) const {
        // Subtracting the floor also brings negative turns into 0 to 1. For a tiny negative value
        // the difference can round to exactly 1, and the remainder then brings index 1024 back to
        // 0.
        return table_[std::size_t((turns - std::floor(turns)) * kSteps) % kSteps];
    }
    std::array<double, 4> cosine_{}, sine_{};
    std::array<double, kSteps> table_ = [] {
        std::array<double, kSteps> table{};
        for (int i = 0; i < kSteps; ++i) table[i] = std::cos(2 * kPi * (i + 0.5) / kSteps);
        return table;
    }();
};

// An inkjet's dispersed dots: Floyd and Steinberg's error diffusion, each row the other
// way. `plane` holds coverage 0 - 255 and comes back as dots, 0 or 255.
void diffuseErrors(std::vector<std::uint8_t>& plane, int width, int height) {
    // The slot for dot u is u + 1. The spare slot at each end catches error pushed past the row's
    // edge, which is dropped, so the loop needs no edge tests.
    std::vector<float> current(std::size_t(width) + 2), below(std::size_t(width) + 2);
    for (int v = 0; v < height; ++v) {
        const int step = v % 2 == 0 ? 1 : -1;
        std::fill(below.begin(), below.end(), 0.0f);
        for (int i = 0; i < width; ++i) {
            const int u = step > 0 ? i : width - 1 - i;
            std::uint8_t& dot = plane[std::size_t(v) * width + u];
            // Coverage plus the error left by dots already set. At an even 0.4 the first dot stays
            // blank and passes on 0.4 * 7 / 16 = 0.175, so the next reaches 0.575 and is inked.
            const float wanted = dot / 255.0f + current[std::size_t(u) + 1];
            const bool ink = wanted >= 0.5f;
            dot = ink ? 255 : 0;
            const float error = wanted - (ink ? 1.0f : 0.0f);
            // The four shares, 7, 3, 5 and 1 sixteenths, add up to the whole error, which keeps
            // the average coverage. `step` mirrors them on rows that run right to left.
            current[std::size_t(u + 1 + step)] += error * 7 / 16;
            below[std::size_t(u + 1 - step)] += error * 3 / 16;
            below[std::size_t(u) + 1] += error * 5 / 16;
            below[std::size_t(u + 1 + step)] += error * 1 / 16;
        }
        // The errors gathered for the next row become current; the old buffer is cleared at the
        // top of the loop before reuse.
        std::swap(current, below);
    }
}

PrintedSheet printSheet(const PageRaster& page, const Box& sheet, const PrintEffects& print, int reduction,
                        std::uint64_t seed) {
    const double dotsPerMm = kPrinterDotsPerInch / 25.4;
    // Rounded up, so the dots cover the whole sheet.
    const int dotsWide = int(std::ceil(sheet.width() * dotsPerMm)), dotsHigh = int(std::ceil(sheet.height() * dotsPerMm));
    const RgbImage& image = page.image;
    const double pageDotsPerPrinterDot = page.dotsPerInch / kPrinterDotsPerInch;
    const double sheetLeftDots = sheet.left * dotsPerMm, sheetTopDots = sheet.top * dotsPerMm;

    // Each ink's dots, 0 or 255: a clustered-dot screen's, or dispersed by error diffusion.
    std::array<std::vector<std::uint8_t>, 4> inks;
    for (auto& plane : inks) plane.assign(std::size_t(dotsWide) * dotsHigh, 0);
    const bool screened = print.screenLinesPerInch > 0;
    const Screen screen(print);
    // No 24-bit colour has this value, so the first dot always computes its coverage.
    std::uint32_t lastColour = 0xffffffff;
    std::array<double, 4> coverage{};
    for (int v = 0; v < dotsHigh; ++v) {
        // The page pixel under the dot's middle, without blending. The clamp covers dots that
        // rounding up has put just past the page's edge.
        const int pageY = std::clamp(int((sheetTopDots + v + 0.5) * pageDotsPerPrinterDot), 0, image.height - 1);
        for (int u = 0; u < dotsWide; ++u) {
            const int pageX = std::clamp(int((sheetLeftDots + u + 0.5) * pageDotsPerPrinterDot), 0, image.width - 1);
            const std::uint8_t* rgb = &image.rgb[(std::size_t(pageY) * image.width + pageX) * 3];
            const std::uint32_t colour = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
            // Runs of one colour are long on a printed page, and the powers in inkCoverage are
            // costly, so the last result is kept.
            if (colour != lastColour) coverage = inkCoverage(rgb, print.toneGamma), lastColour = colour;
            for (int ink = 0; ink < 4; ++ink) {
                std::uint8_t& dot = inks[ink][std::size_t(v) * dotsWide + u];
                // The test for zero coverage comes first to spare the threshold for absent inks.
                // Without a screen the plane holds plain coverage for now.
                if (screened)
                    dot = coverage[ink] > 0 && coverage[ink] > screen.threshold(ink, u, v) ? 255 : 0;
                else
                    dot = std::uint8_t(std::lround(coverage[ink] * 255));
            }
        }
    }
    // Runs after the planes are full, because diffusion pushes error on to dots further along and
    // below.
    if (!screened)
        for (auto& plane : inks) diffuseErrors(plane, dotsWide, dotsHigh);
    // Dot gain: the ink spreads into the paper, and each dot's edge grows.
    std::array<bool, 4> used{};
    // Must look for full dots before the blur, which turns them into levels in between. Inks
    // without a dot skip both the blur and the light sums.
    for (int ink = 0; ink < 4; ++ink) {
        used[ink] = std::find(inks[ink].begin(), inks[ink].end(), 255) != inks[ink].end();
        if (used[ink]) blurInPlace(inks[ink], dotsWide, dotsHigh, 1, print.dotBlurDots);
    }
    // Each ink's share of the light kept, by its blurred level and the light's colour.
    std::array<std::array<std::array<float, 256>, 3>, 4> kept{};
    // Spread raises the level but never past full cover. Level 102 with a spread of 0.25 gives 0.4
    // * 1.25 = 0.5, and cyan then keeps 1 - 0.5 * (1 - 0.12) = 0.56 of the red light. A table
    // replaces this sum for each dot.
    for (int ink = 0; ink < 4; ++ink)
        for (int c = 0; c < 3; ++c)
            for (int level = 0; level < 256; ++level)
                kept[ink][c][level] = float(1 - std::min(1.0, level / 255.0 * (1 + print.dotSpread)) * (1 - kInks[ink][c]));

    // The sheet's light: paper white, its mottle, and the inks over it, taken down to
    // samples of reduction x reduction dots.
    PrintedSheet printed{sheet, dotsPerMm / reduction, dotsWide / reduction, dotsHigh / reduction, {}};
    // Width and height were rounded down to whole samples, so dots left over at the right and
    // bottom are not used.
    printed.linear.assign(std::size_t(printed.width) * printed.height * 3, 0);
    const SmoothNoise mottle(seed, dotsWide, dotsHigh, 12);
    std::vector<double> sums(std::size_t(printed.width) * 3);
    // Averages the block and scales it to 16 bits in one factor: at a reduction of 2, four dots
    // are summed and multiplied by 65535 / 4.
    const double perSample = 65535.0 / (reduction * reduction);
    for (int row = 0; row < printed.height; ++row) {
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int v = row * reduction; v < (row + 1) * reduction; ++v)
            for (int u = 0; u < printed.width * reduction; ++u) {
                const std::size_t at = std::size_t(v) * dotsWide + u;
                const double paper = 1 + print.grain * mottle.at(u, v);
                for (int c = 0; c < 3; ++c) {
                    // Light passes through the inks one after another, so their shares multiply
                    // and overprinted inks darken each other. Averaging afterwards, in linear
                    // light, is how the eye of a lens would mix the dots.
                    double light = print.paperWhite[c] * paper;
                    for (int ink = 0; ink < 4; ++ink)
                        if (used[ink]) light *= kept[ink][c][inks[ink][at]];
                    sums[std::size_t(u / reduction) * 3 + c] += light;
                }
            }
        for (std::size_t i = 0; i < sums.size(); ++i)
            printed.linear[std::size_t(row) * printed.width * 3 + i] = std::uint16_t(std::clamp(sums[i] * perSample, 0.0, 65535.0));
    }
    return printed;
}

// --- The capture ------------------------------------------------------------------------

// The camera's mapping from page mm to the frame (before the lens's distortion).
Matrix photoMapping(const CaptureEffects& capture, const Box& printed, const paper::SlipPoint& slipOnPage,
                    double& chequeWidth) {
    // The print's middle is the pivot, so spin and tilt leave it on the camera's axis.
    const double centreX = (printed.left + printed.right) / 2, centreY = (printed.top + printed.bottom) / 2;
    const Matrix rotation = cameraRotation(radians(capture.rotationDegrees), radians(capture.tiltAxisDegrees),
                                           radians(capture.tiltDegrees));
    const auto mapping = [&](double distance) {
        // q = R (X - centre) + (0, 0, distance), then the pinhole's f / q.z.
        const Matrix columns{rotation[0], rotation[1], -rotation[0] * centreX - rotation[1] * centreY,
                             rotation[3], rotation[4], -rotation[3] * centreX - rotation[4] * centreY,
                             rotation[6], rotation[7], distance - rotation[6] * centreX - rotation[7] * centreY};
        const Matrix lens{capture.focalPixels, 0, 0, 0, capture.focalPixels, 0, 0, 0, 1};
        return multiply(lens, columns);
    };
    // Length in frame pixels of the slip's top edge, the measure the distance is solved for.
    const auto widthAt = [&](const Matrix& m) {
        const CapturePosition a = apply(m, slipOnPage.x, slipOnPage.y);
        const CapturePosition b = apply(m, slipOnPage.x + paper::kChequeWidthMm, slipOnPage.y);
        return std::hypot(b.x - a.x, b.y - a.y);
    };
    const double margin = 0.01 * std::min(capture.frameWidth, capture.frameHeight);
    chequeWidth = capture.chequeWidthPixels;
    for (;;) {
        // Exact for a page seen square on; tilt makes it a first guess. Each round below scales
        // the distance by the error: a slip 10 % too wide is moved 10 % farther away.
        double distance = capture.focalPixels * paper::kChequeWidthMm / chequeWidth;
        for (int i = 0; i < 4; ++i) distance *= widthAt(mapping(distance)) / chequeWidth;
        const Matrix m = mapping(distance);
        const Box box = projectedBox(m, printed);
        const double roomX = capture.frameWidth - 2 * margin - box.width(), roomY = capture.frameHeight - 2 * margin - box.height();
        // With a cut-off the slip is meant to leave the frame, so lack of room does not send the
        // camera back.
        if ((roomX >= 0 && roomY >= 0) || capture.cutOff > 0) {
            double left = margin + std::max(0.0, roomX) * capture.placeX, top = margin + std::max(0.0, roomY) * capture.placeY;
            // Puts the fraction `cutOff` of the box beyond the right edge: frame 4000, box 2000
            // and 0.25 give left = 4000 - 1500 = 2500, so the box ends at 4500, 500 pixels
            // outside.
            if (capture.cutOff > 0) left = capture.frameWidth - (1 - capture.cutOff) * box.width();
            // The shift acts after the projection: it slides the finished view across the frame
            // and leaves the perspective unchanged.
            return multiply(translation(left - box.left, top - box.top), m);
        }
        chequeWidth *= 0.97; // the slip would not fit: step back
    }
}

Matrix scanMapping(const CaptureEffects& capture, const Box& sheet, int& frameWidth, int& frameHeight) {
    const double scale = capture.scanDotsPerInch / 25.4, angle = radians(capture.rotationDegrees);
    // Scale and rotation with a last row of 0, 0, 1: a scan has no perspective.
    const Matrix similarity{scale * std::cos(angle), -scale * std::sin(angle), 0, scale * std::sin(angle), scale * std::cos(angle), 0, 0, 0, 1};
    const Box box = projectedBox(similarity, sheet);
    const double lid = 5 * scale; // the glass's margin around the sheet
    // The frame is sized from the rotated sheet, so these outputs replace the caller's photo
    // dimensions.
    frameWidth = int(std::ceil(box.width() + 2 * lid));
    frameHeight = int(std::ceil(box.height() + 2 * lid));
    // Rotation can give the box a negative left or top; the shift starts it at the margin instead.
    return multiply(translation(lid - box.left, lid - box.top), similarity);
}

// Where capture position (x, y) looks, undistorted: the lens's radial distortion about the
// frame's centre, `distortion` the relative shift at the corner.
CapturePosition undistort(const CaptureTruth& truth, double x, double y) {
    const double dx = x - truth.centreX, dy = y - truth.centreY;
    // The shift grows with the square of the radius: a distortion of 0.003 gives 1.003 at the
    // corner and 1.00075 halfway out.
    const double factor = 1 + truth.distortion * (dx * dx + dy * dy) / (truth.cornerRadius * truth.cornerRadius);
    return {truth.centreX + dx * factor, truth.centreY + dy * factor};
}

// The light reaching the sensor, linear RGB per pixel.
std::vector<float> photograph(const PrintedSheet& sheet, const CaptureTruth& truth, const CaptureEffects& capture,
                              int width, int height, std::uint64_t seed) {
    std::vector<float> light(std::size_t(width) * height * 3);
    // Works backwards from each capture pixel to the page, so no pixel is left unfilled.
    const Matrix toPage = inverse(truth.pageToIdeal);
    // The seed is varied for each field, or the fine and the broad desk texture would draw the
    // same random values.
    const SmoothNoise grain(seed ^ 0x5eed, width, height, 48), shade(seed ^ 0xd35c, width, height, 600);
    const double directionX = std::cos(radians(capture.lightDirectionDegrees)), directionY = std::sin(radians(capture.lightDirectionDegrees));
    // `span` is the frame's extent along the light's direction and `lowest` its smallest
    // projection, so `along` below runs from 0 to 1 for any angle. At 180 degrees they are `width`
    // and -width, and along falls from left to right.
    const double span = std::abs(directionX) * width + std::abs(directionY) * height;
    const double lowest = std::min(0.0, directionX * width) + std::min(0.0, directionY * height);
    const auto sheetAt = [&](int sx, int sy, int c) -> double {
        return sheet.linear[(std::size_t(sy) * sheet.width + sx) * 3 + c] / 65535.0;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const CapturePosition ideal = undistort(truth, cx, cy);
            const CapturePosition page = apply(toPage, ideal.x, ideal.y);
            // Bilinear among the sheet's samples; a sample off the sheet is the desk.
            const double sx = (page.x - sheet.mm.left) * sheet.samplesPerMm - 0.5, sy = (page.y - sheet.mm.top) * sheet.samplesPerMm - 0.5;
            // Floor and not a plain cast, which would round positions just left of or above the
            // sheet towards 0 and put them on it.
            const int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            const double fx = sx - ix, fy = sy - iy;
            const double deskShade = 1 + 0.08 * grain.at(cx, cy) + 0.05 * shade.at(cx, cy);
            double sample[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const double weight = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                    // Each of the four neighbours is tested by itself, so paper and desk blend
                    // across the sheet's edge, and sheetAt, which does no checking, gets valid
                    // positions.
                    const int px = ix + i, py = iy + j;
                    const bool onSheet = px >= 0 && py >= 0 && px < sheet.width && py < sheet.height;
                    for (int c = 0; c < 3; ++c)
                        sample[c] += weight * (onSheet ? sheetAt(px, py, c) : capture.backdrop[c] * deskShade);
                }
            const double along = ((directionX * cx + directionY * cy) - lowest) / span;
            const double rx = (cx - truth.centreX) / truth.cornerRadius, ry = (cy - truth.centreY) / truth.cornerRadius;
            // At the corner rx * rx + ry * ry is 1. With exposure 1, gradient 0.2 and vignetting
            // 0.3, a corner at the far end of the gradient gets 0.8 * 0.7 = 0.56 of the light.
            // Values above 1 are allowed here and cut off in develop.
            const double illumination = capture.exposure * (1 - capture.lightGradient * along) * (1 - capture.vignetting * (rx * rx + ry * ry));
            float* out = &light[(std::size_t(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) out[c] = float(sample[c] * illumination * capture.whiteBalance[c]);
        }
    }
    return light;
}

// Sensor noise, the camera's tone and sRGB, into 8 bits.
RgbImage develop(std::vector<float>& light, int width, int height, const CaptureEffects& capture, std::uint64_t seed) {
    constexpr int kSteps = 4096;
    // One entry more than the steps, so that full light, index 4096, has its own.
    std::array<std::uint8_t, kSteps + 1> encode{};
    for (int i = 0; i <= kSteps; ++i)
        encode[i] = std::uint8_t(std::lround(255 * linearToSrgb(std::pow(double(i) / kSteps, capture.cameraGamma))));
    RgbImage image{width, height, std::vector<std::uint8_t>(light.size())};
    SeededRandom random(seed);
    for (std::size_t i = 0; i < light.size(); i += 3) {
        // One 64-bit draw serves the whole pixel: three 7-bit numbers, 21 bits, for each of the
        // three channels.
        const std::uint64_t bits = random.next();
        for (int c = 0; c < 3; ++c) {
            // Near-normal from the sum of uniforms, cheaper than one normal draw each.
            const std::uint64_t part = bits >> (21 * c);
            // Each number runs from 0 to 127 with mean 63.5, so the sum has mean 190.5 and a
            // deviation of about 64. The result has mean 0, deviation near 1 and limits of -3 and
            // 3.
            const double normal = ((part & 0x7f) + ((part >> 7) & 0x7f) + ((part >> 14) & 0x7f) - 190.5) / 63.5;
            const double value = std::max(0.0f, light[i + c]);
            // The two noises are independent, so their squares add, and the shot part grows with
            // the light: read 0.003 and shot 0.004 at full light give 0.005.
            const double sigma = std::sqrt(capture.readNoise * capture.readNoise + capture.shotNoise * capture.shotNoise * value);
            // Limited after the noise is added, which keeps the table index from 0 to 4096.
            const double noisy = std::clamp(value + sigma * normal, 0.0, 1.0);
            image.rgb[i + c] = encode[int(noisy * kSteps + 0.5)];
        }
    }
    return image;
}

void jpegFailed(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    // libjpeg does not expect its error handler to return, and its own would end the program.
    // Throwing brings control to the catch in encodeJpeg, which releases the memory.
    throw std::runtime_error(message);
}

} // namespace

CapturePosition CaptureTruth::toCapture(paper::SlipPoint slip) const {
    // Slip positions are in mm from the slip's corner; adding slipOnPage makes them page
    // positions, which is what the mapping takes.
    const CapturePosition ideal = apply(pageToIdeal, slip.x + slipOnPage.x, slip.y + slipOnPage.y);
    // The distortion's inverse: the distorted radius r solves r (1 + k r^2 / R^2) = ideal radius.
    const double dx = ideal.x - centreX, dy = ideal.y - centreY, idealRadius = std::hypot(dx, dy);
    double radius = idealRadius;
    // Fixed-point steps that start from the ideal radius. They settle quickly because the
    // distortion is small; with none the first step already gives the answer.
    for (int i = 0; i < 20; ++i) radius = idealRadius / (1 + distortion * radius * radius / (cornerRadius * cornerRadius));
    // At the frame's centre both radii are 0, and the ratio would be 0 / 0.
    const double shrink = idealRadius > 0 ? radius / idealRadius : 1;
    return {centreX + dx * shrink, centreY + dy * shrink};
}

double CaptureTruth::pixelsPerMm(paper::SlipPoint slip) const {
    const auto distance = [&](paper::SlipPoint a, paper::SlipPoint b) {
        const CapturePosition p = toCapture(a), q = toCapture(b);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    // Each stretch is 1 mm long and centred on the point, so its length in pixels is already the
    // scale. The mean of the two directions evens out what tilt does to one of them.
    return (distance({slip.x - 0.5, slip.y}, {slip.x + 0.5, slip.y}) + distance({slip.x, slip.y - 0.5}, {slip.x, slip.y + 0.5})) / 2;
}

ChannelSettings drawSettings(std::uint64_t seed, CaptureKind kind) {
    // All settings come from this one sequence, so adding, removing or moving a draw changes the
    // later settings for the same seed.
    SeededRandom random(seed);
    ChannelSettings settings;
    PrintEffects& print = settings.print;
    print.toneGamma = random.uniform(0.8, 1.25);
    // Zero lines per inch selects error diffusion in printSheet, here for about three prints in
    // ten.
    print.screenLinesPerInch = random.chance(0.7) ? random.uniform(100, 150) : 0;
    print.screenAngleDegrees = random.uniform(0, 90);
    print.dotBlurDots = random.uniform(0.4, 1.0);
    print.dotSpread = random.uniform(0, 0.25);
    // One shared level and a small addition for each channel: paper differs in brightness but is
    // tinted only slightly, and stays at or below 0.97.
    const double white = random.uniform(0.83, 0.94);
    for (double& level : print.paperWhite) level = white + random.uniform(0, 0.03);
    print.grain = random.uniform(0.005, 0.025);
    print.sheetMarginMm = random.uniform(4, 15);

    CaptureEffects& capture = settings.capture;
    capture.kind = kind;
    capture.exposure = random.uniform(0.85, 1.05);
    for (double& gain : capture.whiteBalance) gain = random.uniform(0.94, 1.06);
    capture.lightDirectionDegrees = random.uniform(0, 360);
    capture.placeX = random.unit();
    capture.placeY = random.unit();
    if (kind == CaptureKind::scan) {
        capture.scanDotsPerInch = std::array{150, 200, 300, 400, 600}[random.whole(0, 4)];
        capture.rotationDegrees = random.uniform(-3, 3);
        capture.lightGradient = random.uniform(0, 0.03);
        const double lid = random.uniform(0.7, 0.9);
        capture.backdrop = {lid, lid, lid};
        capture.blurPixels = random.uniform(0.35, 0.7);
        capture.readNoise = random.uniform(0.001, 0.003);
        capture.shotNoise = random.uniform(0, 0.005);
    } else {
        // Half of the photos have the frame's sides exchanged.
        if (random.chance(0.5)) std::swap(capture.frameWidth, capture.frameHeight);
        capture.chequeWidthPixels = random.uniform(1000, 4000);
        capture.rotationDegrees = random.uniform(0, 360);
        capture.tiltDegrees = random.uniform(0, 30);
        capture.tiltAxisDegrees = random.uniform(0, 360);
        capture.lightGradient = random.uniform(0, 0.35);
        capture.vignetting = random.uniform(0.1, 0.35);
        for (double& level : capture.backdrop) level = random.uniform(0.02, 0.8);
        capture.blurPixels = random.uniform(0.4, 1.0);
        capture.readNoise = random.uniform(0.002, 0.008);
        capture.shotNoise = random.uniform(0.005, 0.02);
        capture.radialDistortion = random.uniform(-0.003, 0.003);
        capture.cameraGamma = random.uniform(0.9, 1.1);
    }
    settings.file.jpeg = random.chance(0.8);
    // Drawn for PNG as well, so the noise seed does not depend on the file type.
    settings.file.quality = random.whole(60, 95);
    settings.noiseSeed = random.next();
    return settings;
}

std::string describe(const ChannelSettings& settings) {
    const PrintEffects& p = settings.print;
    const CaptureEffects& c = settings.capture;
    char line[600];
    std::snprintf(line, sizeof line,
                  "print: tone %.2f, screen %.0f lpi at %.0f deg, dot blur %.2f, spread %.2f, paper %.2f/%.2f/%.2f, grain %.3f; ",
                  p.toneGamma, p.screenLinesPerInch, p.screenAngleDegrees, p.dotBlurDots, p.dotSpread, p.paperWhite[0],
                  p.paperWhite[1], p.paperWhite[2], p.grain);
    // Copied out here, as the same buffer is written again for the next part.
    std::string text = line;
    if (c.kind == CaptureKind::scan)
        std::snprintf(line, sizeof line, "scan: %.0f dpi, rotated %.2f deg, ", c.scanDotsPerInch, c.rotationDegrees);
    else
        std::snprintf(line, sizeof line,
                      "photo: %dx%d, cheque %.0f px wide, rotated %.1f deg, tilted %.1f deg about %.0f deg, "
                      "vignetting %.2f, distortion %.4f, gamma %.2f, ",
                      c.frameWidth, c.frameHeight, c.chequeWidthPixels, c.rotationDegrees, c.tiltDegrees,
                      c.tiltAxisDegrees, c.vignetting, c.radialDistortion, c.cameraGamma);
    text += line;
    // PNG has no quality setting, so a 0 stands in its place.
    std::snprintf(line, sizeof line, "exposure %.2f, gradient %.2f, blur %.2f px, noise %.4f+%.4f; %s %d",
                  c.exposure, c.lightGradient, c.blurPixels, c.readNoise, c.shotNoise,
                  settings.file.jpeg ? "JPEG quality" : "PNG", settings.file.jpeg ? settings.file.quality : 0);
    return text + line;
}

SimulatedCapture simulateCapture(const PageRaster& page, const ChannelSettings& settings) {
    const CaptureEffects& capture = settings.capture;
    const Box printed = printedBox(page);
    const double margin = settings.print.sheetMarginMm;
    const double pageWidthMm = page.image.width * 25.4 / page.dotsPerInch, pageHeightMm = page.image.height * 25.4 / page.dotsPerInch;
    // The printer's dots lie on a grid from the page's corner: the sheet cut out of the page
    // starts on a dot, or each page pixel's edge would land up to half a dot from where the
    // ground truth has it.
    const double dotMm = 25.4 / kPrinterDotsPerInch;
    const auto onDot = [&](double mm) { return std::floor(mm / dotMm) * dotMm; };
    // Left and top may move outwards by less than a dot through the rounding, while right and
    // bottom stop at the page's edge.
    const Box sheet{onDot(std::max(0.0, printed.left - margin)), onDot(std::max(0.0, printed.top - margin)),
                    std::min(pageWidthMm, printed.right + margin), std::min(pageHeightMm, printed.bottom + margin)};

    SimulatedCapture result;
    // A reference into the result, so what is filled in here is returned with the image.
    CaptureTruth& truth = result.truth;
    truth.slipOnPage = page.slipOnPage;
    int width = capture.frameWidth, height = capture.frameHeight;
    if (capture.kind == CaptureKind::scan) {
        truth.pageToIdeal = scanMapping(capture, sheet, width, height);
    } else {
        double chequeWidth = 0;
        truth.pageToIdeal = photoMapping(capture, printed, page.slipOnPage, chequeWidth);
        truth.distortion = capture.radialDistortion;
    }
    // Taken from the final frame, which scanMapping may just have set. toCapture, and so
    // pixelsPerMm below, needs the centre and the corner radius.
    truth.centreX = width / 2.0;
    truth.centreY = height / 2.0;
    truth.cornerRadius = std::hypot(truth.centreX, truth.centreY);

    // The print sampled a little finer than the capture at its nearest point.
    const paper::SlipPoint middle{paper::kChequeWidthMm / 2, paper::kChequeHeightMm / 2};
    // Tilt makes the scale uneven, so the corners and the middle are tried and the largest is
    // used.
    double finest = 0;
    for (paper::SlipPoint at : {paper::SlipPoint{0, 0}, paper::SlipPoint{paper::kChequeWidthMm, 0}, middle,
                                paper::SlipPoint{0, paper::kChequeHeightMm}, paper::SlipPoint{paper::kChequeWidthMm, paper::kChequeHeightMm}})
        finest = std::max(finest, truth.pixelsPerMm(at));
    // Rounded down, so the print's samples are never coarser than the capture's pixels there: 5.9
    // printer dots to a pixel give a reduction of 5. Below one dot to a pixel it stays at 1.
    const int reduction = std::max(1, int(kPrinterDotsPerInch / 25.4 / finest));

    const std::uint64_t seed = settings.noiseSeed;
    const PrintedSheet printedSheet = printSheet(page, sheet, settings.print, reduction, seed);
    std::vector<float> light = photograph(printedSheet, truth, capture, width, height, seed);
    // Blurs the linear light, as a lens does, and before the noise, which arises in the sensor and
    // must stay sharp.
    blurInPlace(light, width, height, 3, capture.blurPixels);
    result.image = develop(light, width, height, capture, seed);
    if (settings.file.jpeg) {
        result.file = encodeJpeg(result.image, settings.file.quality);
        result.extension = ".jpg";
    } else {
        result.file = encodeColourPng(width, height, false, result.image.rgb, "");
        result.extension = ".png";
    }
    return result;
}

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Set before jpeg_create_compress, which may already report an error through it. The own
    // handler follows because jpeg_std_error fills in the default one.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegFailed;
    // Null and 0 tell jpeg_mem_dest to allocate the output itself and enlarge it as needed;
    // freeing it is then up to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&info);
    try {
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(image.width);
        info.image_height = JDIMENSION(image.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // Depends on the input colour space set above, and resets the quality, so jpeg_set_quality
        // has to come after it.
        jpeg_set_defaults(&info); // 4:2:0, as cameras write
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        // next_scanline is advanced by the library as rows are written, which ends the loop.
        while (info.next_scanline < info.image_height) {
            // The library's row type is not const, though compressing just reads the row.
            JSAMPROW row = const_cast<JSAMPROW>(&image.rgb[std::size_t(info.next_scanline) * image.width * 3]);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
    } catch (...) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw;
    }
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not free the output buffer, so the bytes are copied out first
    // and the buffer is released by hand.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

} // namespace channel
