#include "paper/capture_judging.h"

#include "cheque/screen_layout.h"
#include "paper/print_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace paper {

namespace {

constexpr int kWidth = kChequeWidthPixels, kHeight = kChequeHeightPixels;
constexpr int kPixels = kWidth * kHeight;
constexpr int kChannels = 3;

// The classes of picture pixel: attributes 0 to 9 as the redraw holds them, and the paper
// around the cheque area, which borders its edge pixels.
constexpr int kClassCount = 11;
constexpr int kOutside = 10;
constexpr int kGround = colour::kGround, kLetters = colour::kBlack, kForm = colour::kLightGrey;

// Blur reaches this many pixels each way: enough for a sigma of kLargestBlurSigma and more.
constexpr int kReach = 2;
constexpr int kSpan = 2 * kReach + 1;

// How far the straightening may be off, in picture pixels: the registration aims at a
// sixth of a pixel; the rest covers what a Gaussian does not describe of print and lens.
constexpr double kRegistrationTolerance = 0.3;
// The least blur looked at: a picture pixel's square almost exactly.
constexpr double kSharpest = 0.05;

// The light grid: the light on the paper is measured at these nodes and varies linearly
// between them.
constexpr int kLightColumns = 13, kLightRows = 5;

using Colour = std::array<double, kChannels>;

double linearFromSrgb(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

const std::array<double, 256>& linearLevels() {
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> l{};
        for (int i = 0; i < 256; ++i) l[i] = linearFromSrgb(i / 255.0);
        return l;
    }();
    return levels;
}

// The tone curve the capture is taken to have, both ways: sRGB's, which most cameras and
// scanners approximate.
double encodedLevel(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}
double decodeLevel(double encoded) {
    // Interpolated in a table: it is asked for a few million times.
    constexpr int kSteps = 4096;
    static const std::array<double, kSteps + 1> table = [] {
        std::array<double, kSteps + 1> t{};
        for (int i = 0; i <= kSteps; ++i) t[i] = linearFromSrgb(double(i) / kSteps);
        return t;
    }();
    double x = std::clamp(encoded, 0.0, 1.0) * kSteps;
    int i = std::min(int(x), kSteps - 1);
    return table[i] + (x - i) * (table[i + 1] - table[i]);
}

// Brightness and two colour differences, in linear light. Compression keeps the first
// sharp and blurs the others (JPEG halves their resolution), so each is judged by itself.
Colour opponent(const Colour& rgb) {
    double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    return {y, rgb[0] - y, rgb[2] - y};
}

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The weight of the pixel k places away in one pixel's mean of samples, for a Gaussian
// blur `sigma` and the samples displaced by `shift`: each sample sees the neighbour's
// square blurred.
std::array<double, kSpan> blurWeights(double sigma, double shift, int samplesPerPixel) {
    std::array<double, kSpan> w{};
    for (int k = -kReach; k <= kReach; ++k) {
        double sum = 0;
        for (int j = 0; j < samplesPerPixel; ++j) {
            double t = (j + 0.5) / samplesPerPixel - 0.5 + shift - k;
            sum += normalCdf((t + 0.5) / sigma) - normalCdf((t - 0.5) / sigma);
        }
        w[k + kReach] = sum / samplesPerPixel;
    }
    return w;
}

// Pixel helpers over the cheque area, with the paper outside it.
struct ClassMap {
    std::array<std::uint8_t, kPixels> classOf{};
    int at(int x, int y) const {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return kOutside;
        return classOf[std::size_t(y) * kWidth + x];
    }
};

// Each pixel's share of each class once blurred: the features the colours are fitted on.
using Shares = std::vector<std::array<float, kClassCount>>;

// Only the pixels near another class mix; the others are wholly their own class whatever
// the blur, and keep the shares of `unmixed`.
Shares classShares(const ClassMap& map, const std::vector<int>& mixed, const Shares& unmixed,
                   const std::array<double, kSpan>& wx, const std::array<double, kSpan>& wy) {
    Shares shares = unmixed;
    float w[kSpan][kSpan];
    for (int dy = 0; dy < kSpan; ++dy)
        for (int dx = 0; dx < kSpan; ++dx) w[dy][dx] = float(wx[dx] * wy[dy]);
    for (int i : mixed) {
        int x = i % kWidth, y = i / kWidth;
        auto& s = shares[std::size_t(i)];
        s.fill(0);
        for (int dy = -kReach; dy <= kReach; ++dy)
            for (int dx = -kReach; dx <= kReach; ++dx) s[map.at(x + dx, y + dy)] += w[dy + kReach][dx + kReach];
    }
    return shares;
}

// The light on the paper, a channel at a time, interpolated between the grid's nodes.
struct Light {
    std::array<std::array<double, kLightColumns * kLightRows>, kChannels> node;
    Light() {
        for (auto& c : node) c.fill(1.0);
    }
    // The grid's four nodes around a pixel and their weights.
    static void around(int x, int y, int index[4], double weight[4]) {
        double gx = (x + 0.5) / kWidth * (kLightColumns - 1), gy = (y + 0.5) / kHeight * (kLightRows - 1);
        int ix = std::min(int(gx), kLightColumns - 2), iy = std::min(int(gy), kLightRows - 2);
        double fx = gx - ix, fy = gy - iy;
        index[0] = iy * kLightColumns + ix, weight[0] = (1 - fx) * (1 - fy);
        index[1] = index[0] + 1, weight[1] = fx * (1 - fy);
        index[2] = index[0] + kLightColumns, weight[2] = (1 - fx) * fy;
        index[3] = index[2] + 1, weight[3] = fx * fy;
    }
};

struct Model {
    std::array<Colour, kClassCount> mean{}; // each class's colour under even light, linear
    std::array<bool, kClassCount> present{};
    std::vector<Colour> light;              // each pixel's light
};

// Solves a x = b in place (a is n x n, row by row); false if singular.
bool solve(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::abs(a[r * n + col]) > std::abs(a[pivot * n + col])) pivot = r;
        if (std::abs(a[pivot * n + col]) < 1e-12) return false;
        for (int c = 0; c < n; ++c) std::swap(a[col * n + c], a[pivot * n + c]);
        std::swap(b[col], b[pivot]);
        for (int r = 0; r < n; ++r) {
            if (r == col) continue;
            double f = a[r * n + col] / a[col * n + col];
            if (f == 0) continue;
            for (int c = col; c < n; ++c) a[r * n + c] -= f * a[col * n + c];
            b[r] -= f * b[col];
        }
    }
    for (int r = 0; r < n; ++r) b[r] /= a[r * n + r];
    return true;
}

struct Fit {
    const ClassMap& map;
    const std::vector<Colour>& observed;
    std::vector<std::uint8_t> used; // 0: left out of the fits as an outlier

    Colour predicted(const Model& m, const std::array<float, kClassCount>& s, std::size_t i) const {
        Colour p{};
        for (int k = 0; k < kClassCount; ++k)
            if (s[k] != 0)
                for (int c = 0; c < kChannels; ++c) p[c] += s[k] * m.mean[k][c];
        for (int c = 0; c < kChannels; ++c) p[c] *= m.light[i][c];
        return p;
    }

    // The class colours, by least squares over the pixels used, under the light.
    void fitColours(Model& m, const Shares& shares) const {
        std::array<int, kClassCount> slot{};
        int n = 0;
        for (int k = 0; k < kClassCount; ++k) slot[k] = m.present[k] ? n++ : -1;
        for (int c = 0; c < kChannels; ++c) {
            std::vector<double> a(std::size_t(n) * n, 0.0), b(n, 0.0);
            for (std::size_t i = 0; i < shares.size(); ++i) {
                if (!used[i]) continue;
                const auto& s = shares[i];
                double l = m.light[i][c];
                int idx[kClassCount];
                double v[kClassCount];
                int count = 0;
                for (int k = 0; k < kClassCount; ++k)
                    if (s[k] != 0 && slot[k] >= 0) idx[count] = slot[k], v[count++] = s[k] * l;
                for (int p = 0; p < count; ++p) {
                    b[idx[p]] += v[p] * observed[i][c];
                    for (int q = 0; q < count; ++q) a[std::size_t(idx[p]) * n + idx[q]] += v[p] * v[q];
                }
            }
            // A touch of ridge keeps a class seen only in a few mixed pixels solvable.
            for (int k = 0; k < n; ++k) a[std::size_t(k) * n + k] += 1e-9;
            if (!solve(a, b, n)) continue;
            for (int k = 0; k < kClassCount; ++k)
                if (slot[k] >= 0) m.mean[k][c] = b[slot[k]];
        }
    }

    // The light at the grid's nodes: the ratio of what is seen to what even light would
    // give, weighted towards each node.
    void fitLight(Model& m, const Shares& shares) const {
        Light light;
        for (int c = 0; c < kChannels; ++c) {
            std::array<double, kLightColumns * kLightRows> seen{}, expected{};
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    std::size_t i = std::size_t(y) * kWidth + x;
                    if (!used[i]) continue;
                    double even = 0;
                    for (int k = 0; k < kClassCount; ++k) even += shares[i][k] * m.mean[k][c];
                    int index[4];
                    double weight[4];
                    Light::around(x, y, index, weight);
                    for (int n = 0; n < 4; ++n) {
                        seen[index[n]] += weight[n] * observed[i][c] * even;
                        expected[index[n]] += weight[n] * even * even;
                    }
                }
            for (std::size_t n = 0; n < seen.size(); ++n)
                light.node[c][n] = expected[n] > 1e-9 ? seen[n] / expected[n] : 1.0;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int index[4];
                double weight[4];
                Light::around(x, y, index, weight);
                Colour& l = m.light[std::size_t(y) * kWidth + x];
                for (int c = 0; c < kChannels; ++c) {
                    l[c] = 0;
                    for (int n = 0; n < 4; ++n) l[c] += weight[n] * light.node[c][index[n]];
                }
            }
    }

    // The sum of squared residuals, each capped so that a few wild pixels do not choose.
    double misfit(const Model& m, const Shares& shares, double cap) const {
        double sum = 0;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            if (!used[i]) continue;
            Colour p = predicted(m, shares[i], i);
            for (int c = 0; c < kChannels; ++c) sum += std::min(cap, std::pow(observed[i][c] - p[c], 2));
        }
        return sum;
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    auto middle = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// Where a pixel's differences are told: the text fields by their cells, the pattern, and
// everything else of the face.
struct TextField {
    Region region;
    int row, firstColumn, lastColumn; // the cells the field can fill
};
constexpr TextField kTextFields[] = {
    {Region::date, 14, 62, 75},
    {Region::payee, 16, 30, 54},
    {Region::amountInWords, 18, 7, 58},
    {Region::amountInWords, 20, 7, 29},
    {Region::amountInFigures, 20, 62, 71},
};
constexpr int kCellWidth = 8, kCellHeight = 16;

int rowOf(int y) { return (y + kChequeArea.top) / kCellHeight + 1; }
int columnOf(int x) { return (x + kChequeArea.left) / kCellWidth + 1; }

const TextField* fieldAt(int x, int y) {
    for (const TextField& f : kTextFields)
        if (rowOf(y) == f.row && columnOf(x) >= f.firstColumn && columnOf(x) <= f.lastColumn) return &f;
    return nullptr;
}

std::string columnsText(int first, int last, int row) {
    char text[64];
    if (first == last) std::snprintf(text, sizeof text, "column %d of row %d", first, row);
    else std::snprintf(text, sizeof text, "columns %d-%d of row %d", first, last, row);
    return text;
}

std::string pixelsText(const RegionFinding& f) {
    char text[96];
    std::snprintf(text, sizeof text, "pixels (%d,%d)-(%d,%d)", f.left + kChequeArea.left,
                  f.top + kChequeArea.top, f.right + kChequeArea.left, f.bottom + kChequeArea.top);
    return text;
}

} // namespace

const char* regionName(Region region) {
    switch (region) {
    case Region::payee: return "the payee";
    case Region::amountInWords: return "the amount in words";
    case Region::amountInFigures: return "the amount in figures";
    case Region::date: return "the date";
    case Region::pattern: return "the pattern";
    case Region::restOfFace: return "the rest of the face";
    }
    return "";
}

Judgement judgeCapture(const RgbImage& straightened, const Framebuffer& redraw, const Palette& palette,
                       double capturePixelsPerPicturePixel) {
    Judgement j;
    const int s = straightened.width / kWidth;
    if (s < 1 || straightened.width != s * kWidth || straightened.height != s * kHeight ||
        straightened.rgb.size() != std::size_t(straightened.width) * straightened.height * 3) {
        j.reason = "the straightened cheque has the wrong size";
        return j;
    }

    // What each picture pixel should be, and what the capture shows there: the mean of its
    // samples in linear light, where blur and light mix colours as they do on paper.
    ClassMap map;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int attribute = redraw[std::size_t(y + kChequeArea.top) * kScreenWidth + x + kChequeArea.left];
            if (attribute > kForm) {
                j.reason = "the redrawn cheque holds a colour no cheque has";
                return j;
            }
            map.classOf[std::size_t(y) * kWidth + x] = std::uint8_t(attribute);
        }
    const auto& levels = linearLevels();
    std::vector<Colour> observed(kPixels, Colour{});
    std::array<long, kClassCount> clipped{}, counted{};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Colour& o = observed[std::size_t(y) * kWidth + x];
            int k = map.at(x, y);
            for (int v = y * s; v < (y + 1) * s; ++v) {
                const std::uint8_t* row = &straightened.rgb[(std::size_t(v) * straightened.width + x * s) * 3];
                for (int u = 0; u < s * 3; u += 3) {
                    for (int c = 0; c < kChannels; ++c) o[c] += levels[row[u + c]];
                    clipped[k] += row[u] == 255 || row[u + 1] == 255 || row[u + 2] == 255;
                    ++counted[k];
                }
            }
            for (double& c : o) c /= s * s;
        }

    // Fit the class colours, the light and the blur together.
    Fit fit{map, observed, std::vector<std::uint8_t>(kPixels, 1)};
    Model model;
    model.light.assign(kPixels, Colour{1.0, 1.0, 1.0});
    model.present[kOutside] = true;
    for (std::uint8_t k : map.classOf) model.present[k] = true;
    std::vector<int> mixed;
    Shares unmixed(kPixels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int own = map.at(x, y);
            bool alone = true;
            for (int dy = -kReach; dy <= kReach && alone; ++dy)
                for (int dx = -kReach; dx <= kReach && alone; ++dx) alone = map.at(x + dx, y + dy) == own;
            unmixed[std::size_t(y) * kWidth + x].fill(0);
            unmixed[std::size_t(y) * kWidth + x][own] = 1;
            if (!alone) mixed.push_back(y * kWidth + x);
        }
    auto sharesFor = [&](double sigma) {
        auto w = blurWeights(sigma, 0.0, s);
        return classShares(map, mixed, unmixed, w, w);
    };
    double sigma = 0.35;
    Shares shares = sharesFor(sigma);
    // Leaves out of the fits the pixels far off the model: alterations, dust.
    auto dropOutliers = [&] {
        std::vector<double> residuals;
        residuals.reserve(kPixels);
        std::vector<double> size(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) {
            Colour p = fit.predicted(model, shares[i], i);
            double r = 0;
            for (int c = 0; c < kChannels; ++c) r = std::max(r, std::abs(observed[i][c] - p[c]));
            size[i] = r;
            residuals.push_back(r);
        }
        double typical = std::max(1e-4, median(residuals));
        // In a clean capture the typical residual is tiny: the dots the model fits least well
        // must still count, or their classes' colours come out biased.
        for (std::size_t i = 0; i < kPixels; ++i) fit.used[i] = size[i] < std::max(12 * typical, 0.04);
    };
    fit.fitColours(model, shares);
    for (int round = 0; round < 2; ++round) {
        fit.fitLight(model, shares);
        fit.fitColours(model, shares);
        dropOutliers();
    }
    // The blur: the sigma whose model fits best, coarse then fine.
    double cap = 0;
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < kPixels; i += 7) {
            Colour p = fit.predicted(model, shares[i], i);
            r.push_back(std::abs(observed[i][1] - p[1]));
        }
        cap = std::pow(std::max(1e-3, 10 * median(r)), 2);
    }
    auto misfitAt = [&](double candidate) {
        Model trial = model;
        Shares trialShares = sharesFor(candidate);
        fit.fitColours(trial, trialShares);
        return fit.misfit(trial, trialShares, cap);
    };
    double best = 1e300;
    for (double candidate = 0.1; candidate <= 1.01; candidate += 0.1) {
        double m = misfitAt(candidate);
        if (m < best) best = m, sigma = candidate;
    }
    for (double step : {0.05, 0.025}) {
        double centre = sigma;
        for (double candidate : {centre - step, centre + step}) {
            if (candidate < 0.05) continue;
            double m = misfitAt(candidate);
            if (m < best) best = m, sigma = candidate;
        }
    }
    j.measures.blurSigma = sigma;
    shares = sharesFor(sigma);
    fit.fitColours(model, shares);
    fit.fitLight(model, shares);
    fit.fitColours(model, shares);
    dropOutliers();
    fit.fitLight(model, shares);
    fit.fitColours(model, shares);

    // The noise of each class, from the residuals of its pixels, robustly.
    std::array<Colour, kClassCount> noise{}, opponentNoise{};
    {
        std::array<std::array<std::vector<double>, kChannels>, kClassCount> residuals, opponentResiduals;
        for (std::size_t i = 0; i < kPixels; ++i) {
            if (!fit.used[i]) continue;
            Colour p = fit.predicted(model, shares[i], i), r;
            for (int c = 0; c < kChannels; ++c) r[c] = observed[i][c] - p[c];
            Colour o = opponent(r);
            for (int c = 0; c < kChannels; ++c) {
                residuals[map.classOf[i]][c].push_back(std::abs(r[c]));
                opponentResiduals[map.classOf[i]][c].push_back(std::abs(o[c]));
            }
        }
        for (int k = 0; k < kClassCount; ++k)
            for (int c = 0; c < kChannels; ++c) {
                // Quantisation to 8 bits is the least noise there is.
                noise[k][c] = std::max(1.0 / 255 / 4, 1.4826 * median(residuals[k][c]));
                opponentNoise[k][c] = std::max(1.0 / 255 / 4, 1.4826 * median(opponentResiduals[k][c]));
            }
    }
    noise[kOutside] = noise[kGround];
    opponentNoise[kOutside] = opponentNoise[kGround];

    // The quality a comparison needs.
    if (sigma > kLargestBlurSigma) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "too blurred: its edges spread over %.1f picture pixels, at most %.1f can be checked; "
                      "focus, hold still, or scan it",
                      2.563 * sigma, 2.563 * kLargestBlurSigma);
        j.reason = text;
        return j;
    }
    auto luminance = [](const Colour& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    // The letters, the form and each of the pattern's reds must stand out from the ground.
    double weakest = 1e300;
    int weakestClass = -1;
    for (int k = 1; k <= kForm; ++k) {
        if (!model.present[k] || palette[k] == palette[kGround]) continue;
        double separation = 0;
        for (int c = 0; c < kChannels; ++c)
            separation = std::max(separation, std::abs(model.mean[k][c] - model.mean[kGround][c]) /
                                                  std::hypot(noise[k][c], noise[kGround][c]));
        if (separation < weakest) weakest = separation, weakestClass = k;
    }
    j.measures.weakestContrast = weakest;
    double groundClipped = double(clipped[kGround] + clipped[kForm]) / std::max(1L, counted[kGround] + counted[kForm]);
    if (groundClipped > 0.05) {
        j.reason = "over-exposed: the light parts of the cheque are white out; use less light or exposure";
        return j;
    }
    if (weakest < kLeastContrast) {
        double groundLevel = luminance(model.mean[kGround]) * luminance(model.light[kPixels / 2]);
        if (groundLevel < 0.03) j.reason = "too dark: light the cheque better or expose longer";
        else if (groundLevel > 0.6) j.reason = "over-exposed: the cheque's colours are too pale to tell apart; use less light";
        else if (weakestClass >= colour::kFirstRed && weakestClass <= colour::kLastRed)
            j.reason = "the pattern's reds cannot be told from the ground: capture it in colour, in better light";
        else j.reason = "the printed colours are too faint or too noisy to tell apart: capture it in better light";
        return j;
    }

    std::array<Colour, kClassCount> encodedMean{};
    for (int k = 0; k < kClassCount; ++k)
        for (int c = 0; c < kChannels; ++c) encodedMean[k][c] = encodedLevel(model.mean[k][c]);
    // Each pixel against what any registration within the tolerance would show.
    // The blur measured is the edges' mean: a capture may be as sharp as the picture in places.
    using Weights = std::array<double, kSpan>;
    std::vector<std::pair<Weights, Weights>> variants;
    for (int ny = -1; ny <= 1; ++ny)
        for (int nx = -1; nx <= 1; ++nx)
            variants.emplace_back(blurWeights(sigma, nx * kRegistrationTolerance, s),
                                  blurWeights(sigma, ny * kRegistrationTolerance, s));
    variants.emplace_back(blurWeights(kSharpest, 0, s), blurWeights(kSharpest, 0, s));
    std::vector<Colour> lowest(kPixels, Colour{1e300, 1e300, 1e300}), highest(kPixels, Colour{-1e300, -1e300, -1e300});
    for (const auto& [across, down] : variants) {
            Shares moved = classShares(map, mixed, unmixed, across, down);
            for (std::size_t i = 0; i < kPixels; ++i) {
                Colour p = opponent(fit.predicted(model, moved[i], i));
                for (int c = 0; c < kChannels; ++c) {
                    lowest[i][c] = std::min(lowest[i][c], p[c]);
                    highest[i][c] = std::max(highest[i][c], p[c]);
                }
            }
            // Where the blur mixed the colours after the tone curve rather than before (a
            // printer's dithering, a camera's processing), an edge's pixels are lighter or
            // darker than light mixing says: either is allowed.
            for (int i : mixed) {
                Colour encoded{};
                for (int k = 0; k < kClassCount; ++k)
                    if (moved[i][k] != 0)
                        for (int c = 0; c < kChannels; ++c) encoded[c] += moved[i][k] * encodedMean[k][c];
                Colour decoded;
                for (int c = 0; c < kChannels; ++c) decoded[c] = decodeLevel(encoded[c]) * model.light[i][c];
                Colour p = opponent(decoded);
                for (int c = 0; c < kChannels; ++c) {
                    lowest[i][c] = std::min(lowest[i][c], p[c]);
                    highest[i][c] = std::max(highest[i][c], p[c]);
                }
            }
        }
    // The colour differences may also lean halfway to a neighbour's within the reach of
    // compression's blocks (JPEG's colour blocks span 16 capture pixels): they are blurred
    // wider.
    const double captureScale = capturePixelsPerPicturePixel > 0 ? capturePixelsPerPicturePixel : s;
    const int kBleed = std::clamp(int(std::ceil(16 / captureScale)), 2, 8);
    constexpr double kColourLean = 0.5;
    // How many pixels of each class lie in a window: sums over the area above and left,
    // over the cheque area and the paper around it.
    const int kPad = kBleed + 1, kPaddedWidth = kWidth + 2 * kPad, kPaddedHeight = kHeight + 2 * kPad;
    std::vector<std::array<int, kClassCount>> classCounts((kPaddedWidth + 1) * std::size_t(kPaddedHeight + 1));
    auto countsAt = [&](int px, int py) -> std::array<int, kClassCount>& {
        return classCounts[std::size_t(py) * (kPaddedWidth + 1) + px];
    };
    for (int py = 0; py < kPaddedHeight; ++py)
        for (int px = 0; px < kPaddedWidth; ++px) {
            auto& sum = countsAt(px + 1, py + 1);
            for (int k = 0; k < kClassCount; ++k)
                sum[k] = countsAt(px, py + 1)[k] + countsAt(px + 1, py)[k] - countsAt(px, py)[k];
            ++sum[map.at(px - kPad, py - kPad)];
        }
    // A window's bounds in the padded sums.
    auto window = [&](int x, int y) {
        int left = x + kPad - kBleed, top = y + kPad - kBleed;
        return std::array<int, 4>{left, top, left + 2 * kBleed + 1, top + 2 * kBleed + 1};
    };
    std::vector<Colour> seen(kPixels);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::size_t i = std::size_t(y) * kWidth + x;
            seen[i] = opponent(observed[i]);
            Colour own = opponent(fit.predicted(model, shares[i], i));
            auto [left, top, right, bottom] = window(x, y);
            for (int k = 0; k < kClassCount; ++k) {
                if (countsAt(right, bottom)[k] - countsAt(right, top)[k] - countsAt(left, bottom)[k] +
                        countsAt(left, top)[k] == 0)
                    continue;
                Colour lit;
                for (int c = 0; c < kChannels; ++c) lit[c] = model.mean[k][c] * model.light[i][c];
                Colour neighbour = opponent(lit);
                // Compression's ringing leans as far the other way.
                for (int c = 1; c < kChannels; ++c)
                    for (double lean : {kColourLean, -kColourLean}) {
                        double leant = own[c] + lean * (neighbour[c] - own[c]);
                        lowest[i][c] = std::min(lowest[i][c], leant);
                        highest[i][c] = std::max(highest[i][c], leant);
                    }
            }
        }
    // A mixed pixel's noise is the mix of its classes' noises, and more: what the model
    // does not describe of print, lens and compression grows with the contrast around it
    // (ringing and chroma bleeding reach a few pixels, a tone curve unlike the one
    // assumed); and all over, the light is only smooth to a degree. Both are measured on
    // the capture: the pixel 1 in 1000 furthest out sets what a genuine capture can show,
    // and a difference must lie twice as far out.
    // The contrast around a pixel is the edges' energy within the reach of compression's
    // blocks: a dense patch of the pattern rings more than a lone rule.
    std::vector<Colour> classNoise(kPixels), contrast(kPixels);
    // Summed over the area above and left, over the cheque area and the paper around it.
    std::vector<double> energy((kPaddedWidth + 1) * std::size_t(kPaddedHeight + 1), 0.0);
    auto energyAt = [&](int px, int py) -> double& { return energy[std::size_t(py) * (kPaddedWidth + 1) + px]; };
    for (int py = 0; py < kPaddedHeight; ++py)
        for (int px = 0; px < kPaddedWidth; ++px) {
            int x = px - kPad, y = py - kPad;
            double e = 0;
            const Colour& here = model.mean[map.at(x, y)];
            for (const Colour& next : {model.mean[map.at(x + 1, y)], model.mean[map.at(x, y + 1)]})
                for (int c = 0; c < kChannels; ++c) e += std::pow(here[c] - next[c], 2);
            energyAt(px + 1, py + 1) = e + energyAt(px, py + 1) + energyAt(px + 1, py) - energyAt(px, py);
        }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::size_t i = std::size_t(y) * kWidth + x;
            auto [left, top, right, bottom] = window(x, y);
            double sum = energyAt(right, bottom) - energyAt(right, top) - energyAt(left, bottom) + energyAt(left, top);
            // Compression mixes the channels: an edge in one bleeds into the others; and
            // the colour differences ring in proportion to the span of the colours near.
            contrast[i].fill(2 * std::sqrt(std::max(0.0, sum) / ((2 * kBleed + 1) * (2 * kBleed + 1))) *
                             model.light[i][1]);
            for (int c = 1; c < kChannels; ++c) contrast[i][c] = std::max(contrast[i][c], highest[i][c] - lowest[i][c]);
            for (int c = 0; c < kChannels; ++c) {
                double mix = 0;
                for (int k = 0; k < kClassCount; ++k) mix += shares[i][k] * opponentNoise[k][c];
                classNoise[i][c] = mix;
            }
        }
    // The worst a genuine capture shows. Compression rings at every edge, in proportion to
    // its contrast, the same over the whole capture, and most at the pattern's lone dots:
    // measured over all the edges at once, the dots' and the others apart, as the pixel 5
    // in 1000 furthest out, so that an alteration's few hundred pixels cannot sway it;
    // away from edges, over each class's pixels. A difference must lie twice as far out.
    constexpr double kMarginOverWorst = 2.0, kLeastEdgeNoise = 0.01, kLeastEdgeContrast = 0.02;
    auto typicalWorst = [](std::vector<double> v) {
        if (v.size() < 20) return 0.0;
        auto at = v.begin() + std::ptrdiff_t(v.size() * 995 / 1000);
        std::nth_element(v.begin(), at, v.end());
        return *at;
    };
    std::vector<std::uint8_t> nearDot(kPixels, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int own = map.at(x, y);
            bool alone = true;
            for (int dy = -1; dy <= 1 && alone; ++dy)
                for (int dx = -1; dx <= 1 && alone; ++dx) alone = (dx == 0 && dy == 0) || map.at(x + dx, y + dy) != own;
            if (!alone) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < kWidth && y + dy < kHeight)
                        nearDot[std::size_t(y + dy) * kWidth + x + dx] = 1;
        }
    std::array<Colour, 2> edgeNoise{}; // away from the lone dots, and near them
    std::array<Colour, kClassCount> levelNoise{};
    double worstRinging = 0;
    for (int c = 0; c < kChannels; ++c) {
        std::array<std::vector<double>, 2> edges;
        std::array<std::vector<double>, kClassCount> levels;
        for (std::size_t i = 0; i < kPixels; ++i) {
            double excess = std::max({0.0, lowest[i][c] - seen[i][c], seen[i][c] - highest[i][c]});
            if (contrast[i][c] > std::max(4 * classNoise[i][c], kLeastEdgeContrast))
                edges[nearDot[i]].push_back(excess / contrast[i][c]);
            else if (highest[i][0] > 0.01) levels[map.classOf[i]].push_back(excess / highest[i][0]);
        }
        for (int n = 0; n < 2; ++n) {
            double worst = typicalWorst(std::move(edges[n]));
            worstRinging = std::max(worstRinging, worst);
            // No capture renders an edge better than to a hundredth of its contrast.
            edgeNoise[n][c] = std::max(kLeastEdgeNoise, worst * kMarginOverWorst / kDifferingScore);
        }
        for (int k = 0; k < kClassCount; ++k)
            levelNoise[k][c] = typicalWorst(std::move(levels[k])) * kMarginOverWorst / kDifferingScore;
    }
    j.measures.edgeRinging = worstRinging;
    if (worstRinging > kMostEdgeRinging) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "too compressed or too noisy: its edges stray by %.0f%% of their contrast, at most %.0f%% "
                      "can be checked; save it at a higher JPEG quality",
                      100 * worstRinging, 100 * kMostEdgeRinging);
        j.reason = text;
        return j;
    }
    std::vector<double> score(kPixels);
    j.differing.assign(kPixels, 0);
    for (std::size_t i = 0; i < kPixels; ++i) {
        double sum = 0;
        for (int c = 0; c < kChannels; ++c) {
            double excess = std::max({0.0, lowest[i][c] - seen[i][c], seen[i][c] - highest[i][c]});
            int k = map.classOf[i];
            sum += excess * excess / (std::pow(classNoise[i][c], 2) + std::pow(edgeNoise[nearDot[i]][c] * contrast[i][c], 2) +
                                      std::pow(levelNoise[k][c] * highest[i][0], 2));
        }
        // The cheque area's outermost pixels border a paper whose edge the print does not
        // place to a fraction of a pixel: they are not judged (the pattern never reaches
        // the side ones, and the form lies far inside).
        int x = int(i % kWidth), y = int(i / kWidth);
        if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) sum = 0;
        score[i] = std::sqrt(sum);
        j.measures.worstScore = std::max(j.measures.worstScore, score[i]);
        j.differing[i] = score[i] > kDifferingScore;
    }

    // Which region each difference belongs to. A difference in a text field's cell that
    // concerns the letters (black expected there, or seen there) is the field's; in a cell
    // with such a difference all differences are the field's; the others go to the
    // pattern, or to the rest of the face where the printed form is.
    auto looksLikeLetters = [&](std::size_t i) {
        if (shares[i][kLetters] > 0.3) return true;
        double nearest = 1e300;
        int nearestClass = -1;
        for (int k = 0; k <= kForm; ++k) {
            if (!model.present[k]) continue;
            double d = 0;
            for (int c = 0; c < kChannels; ++c)
                d += std::pow((observed[i][c] - model.mean[k][c] * model.light[i][c]) / noise[k][c], 2);
            if (d < nearest) nearest = d, nearestClass = k;
        }
        return nearestClass == kLetters;
    };
    std::vector<std::uint8_t> letterCell(80 * 30, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::size_t i = std::size_t(y) * kWidth + x;
            if (j.differing[i] && fieldAt(x, y) && looksLikeLetters(i))
                letterCell[(rowOf(y) - 1) * 80 + columnOf(x) - 1] = 1;
        }
    std::vector<std::uint8_t> formCell(80 * 30, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            // The printed form's texts; the rules' rows hold the pattern around the rules.
            if (map.classOf[std::size_t(y) * kWidth + x] == kForm && rowOf(y) % 2 == 0 && rowOf(y) != 20)
                formCell[(rowOf(y) - 1) * 80 + columnOf(x) - 1] = 1;
    struct Evidence {
        int count = 0;
        double strongest = 0;
        int left = kWidth, top = kHeight, right = -1, bottom = -1;
        std::array<std::array<bool, 81>, 31> cells{};
    };
    std::array<Evidence, kRegionCount> evidence;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::size_t i = std::size_t(y) * kWidth + x;
            if (!j.differing[i]) continue;
            const TextField* field = fieldAt(x, y);
            // Blur carries a changed letter's edge into the next cell.
            auto letterChanged = [&](int column) {
                return column >= 1 && column <= 80 && letterCell[(rowOf(y) - 1) * 80 + column - 1];
            };
            bool ownCell = letterChanged(columnOf(x));
            bool nextToOne = letterChanged(columnOf(x) - 1) || letterChanged(columnOf(x) + 1);
            Region region = field && (ownCell || nextToOne) ? field->region
                            : map.classOf[i] == kForm || shares[i][kForm] > 0.3 ||
                                    (!field && (map.classOf[i] == kLetters ||
                                                formCell[(rowOf(y) - 1) * 80 + columnOf(x) - 1]))
                                ? Region::restOfFace
                                : Region::pattern;
            Evidence& e = evidence[int(region)];
            ++e.count;
            e.strongest = std::max(e.strongest, score[i]);
            e.left = std::min(e.left, x), e.right = std::max(e.right, x);
            e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            if (ownCell) e.cells[rowOf(y)][columnOf(x)] = true;
        }
    for (int r = 0; r < kRegionCount; ++r) {
        const Evidence& e = evidence[r];
        if (e.count < 2 && e.strongest < 2 * kDifferingScore) continue;
        RegionFinding f{Region(r), "", e.left, e.top, e.right, e.bottom};
        if (f.region == Region::pattern || f.region == Region::restOfFace) {
            f.where = pixelsText(f);
        } else {
            for (int row = 1; row <= 30; ++row) {
                int first = 0, last = 0;
                for (int col = 1; col <= 80; ++col)
                    if (e.cells[row][col]) last = col, first = first ? first : col;
                if (first) f.where += (f.where.empty() ? "" : " and ") + columnsText(first, last, row);
            }
        }
        j.findings.push_back(f);
    }

    // The printed form is the same on every cheque: where much of it fails to match, the
    // capture was not lined up with the redraw, and nothing can be said of the rest.
    long formPixels = 0, formDiffering = 0;
    for (std::size_t i = 0; i < kPixels; ++i)
        if (map.classOf[i] == kForm) ++formPixels, formDiffering += j.differing[i];
    if (formDiffering * 4 > formPixels) {
        j.findings.clear();
        j.reason = "the cheque could not be lined up with its redraw; capture it flatter and sharper";
        return j;
    }
    j.verdict = j.findings.empty() ? Verdict::genuine : Verdict::altered;
    return j;
}

} // namespace paper
