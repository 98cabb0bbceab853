#include "paper/capture_judging.h"

#include "cheque/screen_layout.h"
#include "display/font.h"
#include "paper/print_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>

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

// Blur reaches this many pixels each way: enough for a sigma of kLargestBlurSigmaForChanges.
constexpr int kReach = 2;
constexpr int kSpan = 2 * kReach + 1;

// How far the straightening may be off, in picture pixels: the registration aims at a
// sixth of a pixel; the rest covers what a Gaussian does not describe of print and lens.
constexpr double kRegistrationTolerance = 0.4;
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
// the blur. Each mixed pixel's neighbourhood is looked up once, its places grouped by
// class: the shares are made again for every blur tried, each class's sum in the order of
// its places.
struct MixedPixels {
    struct Pixel {
        int index;
        int groups = 0;
        std::array<std::uint8_t, kSpan * kSpan> classOf; // each group's
        std::array<std::uint8_t, kSpan * kSpan> end;     // where each group's places end
        std::array<std::uint8_t, kSpan * kSpan> place;   // the places, row by row within each group
    };
    std::vector<Pixel> pixels;
    std::vector<int> at; // each pixel's place in `pixels`, -1 for one wholly its own class

    explicit MixedPixels(const ClassMap& map) : at(kPixels, -1) {
        // Alone across first, then down: the neighbourhood's rows each wholly the pixel's
        // class (beyond the edge lies the paper, of a class of its own).
        std::vector<std::uint8_t> aloneAcross(kPixels);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool alone = true;
                for (int dx = -kReach; dx <= kReach; ++dx) alone &= map.at(x + dx, y) == map.at(x, y);
                aloneAcross[std::size_t(y) * kWidth + x] = alone;
            }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool alone = true;
                for (int dy = -kReach; dy <= kReach; ++dy)
                    alone &= map.at(x, y + dy) == map.at(x, y) && aloneAcross[std::size_t(y + dy) * kWidth + x];
                if (!alone) add(map, x, y);
            }
    }
    // Each pixel's shares before any blur: wholly its own class.
    static Shares unblurred(const ClassMap& map) {
        Shares shares(kPixels);
        for (std::size_t i = 0; i < kPixels; ++i) shares[i].fill(0), shares[i][map.classOf[i]] = 1;
        return shares;
    }
    // The mixed pixels' shares in `shares` for the blur weights `wx` and `wy`.
    void share(Shares& shares, const std::array<double, kSpan>& wx, const std::array<double, kSpan>& wy) const {
        float w[kSpan * kSpan];
        for (int dy = 0; dy < kSpan; ++dy)
            for (int dx = 0; dx < kSpan; ++dx) w[dy * kSpan + dx] = float(wx[dx] * wy[dy]);
        for (const Pixel& p : pixels) {
            auto& s = shares[std::size_t(p.index)];
            s.fill(0);
            for (int g = 0, j = 0; g < p.groups; ++g) {
                float sum = 0;
                for (; j < p.end[std::size_t(g)]; ++j) sum += w[p.place[std::size_t(j)]];
                s[p.classOf[std::size_t(g)]] = sum;
            }
        }
    }

  private:
    void add(const ClassMap& map, int x, int y) {
        at[std::size_t(y) * kWidth + x] = int(pixels.size());
        Pixel& p = pixels.emplace_back();
        p.index = y * kWidth + x;
        // Each place's group, the classes numbered as they first appear; then the places
        // sorted by group, in order within each.
        std::array<int, kClassCount> groupOf;
        groupOf.fill(-1);
        std::array<int, kSpan * kSpan> group;
        std::array<int, kSpan * kSpan + 1> start{};
        for (int j = 0; j < kSpan * kSpan; ++j) {
            const int k = map.at(x + j % kSpan - kReach, y + j / kSpan - kReach);
            if (groupOf[std::size_t(k)] < 0) groupOf[std::size_t(k)] = p.groups, p.classOf[std::size_t(p.groups++)] = std::uint8_t(k);
            group[std::size_t(j)] = groupOf[std::size_t(k)];
            ++start[std::size_t(group[std::size_t(j)] + 1)];
        }
        for (int g = 0; g < p.groups; ++g) {
            start[std::size_t(g + 1)] += start[std::size_t(g)];
            p.end[std::size_t(g)] = std::uint8_t(start[std::size_t(g + 1)]);
        }
        for (int j = 0; j < kSpan * kSpan; ++j) p.place[std::size_t(start[std::size_t(group[std::size_t(j)])]++)] = std::uint8_t(j);
    }
};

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

// The fits take the shares of `mixed`'s blurs: the pixels it leaves alone are wholly their
// own class.
struct Fit {
    const ClassMap& map;
    const std::vector<Colour>& observed;
    const MixedPixels& mixed;
    std::vector<std::uint8_t> used; // 0: left out of the fits as an outlier

    Colour predicted(const Model& m, const std::array<float, kClassCount>& s, std::size_t i) const {
        Colour p{};
        if (mixed.at[i] < 0) {
            const int k = map.classOf[i];
            for (int c = 0; c < kChannels; ++c) p[c] += s[k] * m.mean[k][c];
        } else {
            for (int k = 0; k < kClassCount; ++k)
                if (s[k] != 0)
                    for (int c = 0; c < kChannels; ++c) p[c] += s[k] * m.mean[k][c];
        }
        for (int c = 0; c < kChannels; ++c) p[c] *= m.light[i][c];
        return p;
    }

    // The class colours, by least squares over the pixels used, under the light: the three
    // channels' systems summed in one pass over the pixels.
    void fitColours(Model& m, const Shares& shares) const {
        std::array<int, kClassCount> slot{};
        int n = 0;
        for (int k = 0; k < kClassCount; ++k) slot[k] = m.present[k] ? n++ : -1;
        std::array<std::vector<double>, kChannels> a, b;
        for (int c = 0; c < kChannels; ++c) a[c].assign(std::size_t(n) * n, 0.0), b[c].assign(n, 0.0);
        for (std::size_t i = 0; i < shares.size(); ++i) {
            if (!used[i]) continue;
            const auto& s = shares[i];
            if (mixed.at[i] < 0) { // most pixels
                const int k = map.classOf[i], slotted = slot[k];
                for (int c = 0; c < kChannels; ++c) {
                    const double v = s[k] * m.light[i][c];
                    b[c][slotted] += v * observed[i][c];
                    a[c][std::size_t(slotted) * n + slotted] += v * v;
                }
                continue;
            }
            // A pixel's classes are summed into entries of their own, in any order.
            const MixedPixels::Pixel& near = mixed.pixels[std::size_t(mixed.at[i])];
            int idx[kClassCount];
            float share[kClassCount];
            int count = 0;
            for (int g = 0; g < near.groups; ++g) {
                const int k = near.classOf[std::size_t(g)];
                if (s[k] != 0 && slot[k] >= 0) idx[count] = slot[k], share[count++] = s[k];
            }
            for (int c = 0; c < kChannels; ++c) {
                const double l = m.light[i][c];
                double v[kClassCount];
                for (int p = 0; p < count; ++p) v[p] = share[p] * l;
                for (int p = 0; p < count; ++p) {
                    b[c][idx[p]] += v[p] * observed[i][c];
                    for (int q = 0; q < count; ++q) a[c][std::size_t(idx[p]) * n + idx[q]] += v[p] * v[q];
                }
            }
        }
        for (int c = 0; c < kChannels; ++c) {
            // A touch of ridge keeps a class seen only in a few mixed pixels solvable.
            for (int k = 0; k < n; ++k) a[c][std::size_t(k) * n + k] += 1e-9;
            if (!solve(a[c], b[c], n)) continue;
            for (int k = 0; k < kClassCount; ++k)
                if (slot[k] >= 0) m.mean[k][c] = b[c][slot[k]];
        }
    }

    // The light at the grid's nodes: the ratio of what is seen to what even light would
    // give, weighted towards each node.
    void fitLight(Model& m, const Shares& shares) const {
        Light light;
        std::array<std::array<double, kLightColumns * kLightRows>, kChannels> seen{}, expected{};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::size_t i = std::size_t(y) * kWidth + x;
                if (!used[i]) continue;
                int index[4];
                double weight[4];
                Light::around(x, y, index, weight);
                for (int c = 0; c < kChannels; ++c) {
                    double even = 0;
                    for (int k = 0; k < kClassCount; ++k) even += shares[i][k] * m.mean[k][c];
                    for (int n = 0; n < 4; ++n) {
                        seen[c][index[n]] += weight[n] * observed[i][c] * even;
                        expected[c][index[n]] += weight[n] * even * even;
                    }
                }
            }
        for (int c = 0; c < kChannels; ++c)
            for (std::size_t n = 0; n < seen[c].size(); ++n)
                light.node[c][n] = expected[c][n] > 1e-9 ? seen[c][n] / expected[c][n] : 1.0;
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

// The value `percent` of the way up `v`'s sorted values (0 for none).
double percentile(std::vector<double> v, int percent) {
    if (v.empty()) return 0;
    auto at = v.begin() + std::ptrdiff_t(v.size() * std::size_t(percent) / 100);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}
double median(std::vector<double> v) { return percentile(std::move(v), 50); }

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


// The tiles residuals are summed over: 4 x 4 picture pixels of the screen's grid, so that
// none straddles a text cell.
constexpr int kTile = 4;
constexpr int kTileLeft = kChequeArea.left / kTile, kTileTop = kChequeArea.top / kTile;
constexpr int kTileColumns = kChequeArea.right / kTile - kTileLeft + 1, kTileRows = kChequeArea.bottom / kTile - kTileTop + 1;
// What a print does to edges that the model does not follow (dot gain, a printer's own
// tone curve, a resampling of gamma-encoded levels) shows at a pixel by its print and the
// print beside it. The class colours are fitted over every pixel, most of them on an edge
// where the pattern is sparse: where it is dense, its reds meeting only one another show
// what the edges took from the colours. So each pixel's bias is fitted on its features: a
// constant, its class, its edges with each other kind of print (one red beside another is
// no edge for the ink) by the kinds on either side, and whether it is a lone dot of the
// pattern.
constexpr int kPrintKinds = 4; // the ground, the letters, the form, the pattern's reds
int printKindOf(int k) { return k == kLetters ? 1 : k == kForm ? 2 : k >= colour::kFirstRed && k <= colour::kLastRed ? 3 : 0; }
constexpr int kFirstClassFeature = 1, kFirstEdgeFeature = kFirstClassFeature + kForm,
              kLoneDotFeature = kFirstEdgeFeature + kPrintKinds * kPrintKinds, kBiasFeatures = kLoneDotFeature + 1;
// A pixel's features, few of them other than zero: (feature, value).
struct BiasFeatures {
    std::array<std::pair<std::uint8_t, float>, 7> nonZero{};
    int count = 0;
    void add(int feature, float value) {
        for (int k = 0; k < count; ++k)
            if (nonZero[std::size_t(k)].first == feature) {
                nonZero[std::size_t(k)].second += value;
                return;
            }
        nonZero[std::size_t(count++)] = {std::uint8_t(feature), value};
    }
};
BiasFeatures biasFeaturesAt(const ClassMap& map, int x, int y) {
    BiasFeatures f;
    f.add(0, 1);
    const int k = map.at(x, y), own = printKindOf(k);
    if (k != kGround) f.add(kFirstClassFeature + k - 1, 1);
    bool lone = own == 3;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int next = printKindOf(map.at(x + dx, y + dy));
        if (next == own) continue;
        f.add(kFirstEdgeFeature + own * kPrintKinds + next, 1);
        lone &= next != 3;
    }
    if (lone) f.add(kLoneDotFeature, 1);
    return f;
}

// Takes from each judged pixel's residual (brightness and colour differences; the cheque
// area's outermost pixels are not judged) what its print explains: fitted over all of them
// by least squares, then again without the pixels the first fit leaves far out (an
// alteration's, dust).
void removeEdgeBias(const ClassMap& map, std::vector<Colour>& residual) {
    std::vector<BiasFeatures> features(kPixels);
    std::vector<std::uint8_t> judged(kPixels, 0);
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x) {
            features[std::size_t(y) * kWidth + x] = biasFeaturesAt(map, x, y);
            judged[std::size_t(y) * kWidth + x] = 1;
        }
    constexpr int n = kBiasFeatures;
    for (int c = 0; c < kChannels; ++c) {
        std::vector<std::uint8_t> used = judged;
        std::vector<double> b(n, 0.0);
        auto leftOf = [&](std::size_t i) {
            double r = residual[i][c];
            const BiasFeatures& f = features[i];
            for (int k = 0; k < f.count; ++k) r -= b[f.nonZero[std::size_t(k)].first] * f.nonZero[std::size_t(k)].second;
            return r;
        };
        for (int round = 0; round < 2; ++round) {
            std::vector<double> a(n * n, 0.0), sums(n, 0.0);
            for (std::size_t i = 0; i < kPixels; ++i) {
                if (!used[i]) continue;
                const BiasFeatures& f = features[i];
                for (int p = 0; p < f.count; ++p) {
                    const auto [row, value] = f.nonZero[std::size_t(p)];
                    sums[row] += value * residual[i][c];
                    for (int q = 0; q < f.count; ++q)
                        a[std::size_t(row * n + f.nonZero[std::size_t(q)].first)] += value * f.nonZero[std::size_t(q)].second;
                }
            }
            // A touch of ridge keeps a feature no pixel has solvable.
            for (int k = 0; k < n; ++k) a[std::size_t(k * n + k)] += 1e-6;
            if (!solve(a, sums, n)) return;
            b = sums;
            std::vector<double> left;
            for (std::size_t i = 0; i < kPixels; ++i)
                if (judged[i]) left.push_back(std::abs(leftOf(i)));
            const double spread = 1.4826 * median(left);
            for (std::size_t i = 0; i < kPixels; ++i) used[i] = judged[i] && std::abs(leftOf(i)) < 5 * spread + 1e-9;
        }
        for (std::size_t i = 0; i < kPixels; ++i)
            if (judged[i]) residual[i][c] = leftOf(i);
    }
}

// Tiles are told apart by the contrast within them into this many groups, besides the flat.
constexpr int kContrastGroups = 6;
// A tile whose squared excess is its group's 95th percentile scores this much.
constexpr double kExcessScale = 3.5;

struct Tile {
    int left = kWidth, top = kHeight, right = -1, bottom = -1; // cheque area pixels
    Colour residual{};  // seen less expected, summed, brightness and colour differences
    double contrast = 0; // the squared steps between neighbours of what is expected
    double lumaResidual = 0;
    double excess = 0; // the brightness's squared excess over what any registration allows, summed
    bool hasLetters = false, hasForm = false, hasReds = false;
    bool flagged = false;
    double score = 0; // how far out it lies, where flagged
};

struct Judged {
    std::vector<Tile> tiles;
    double worstScore = 0;
    double edgeStray = 0;
};

// Each tile's contrast group: 0 for the flat, then groups of as many tiles each.
std::vector<int> contrastGroups(const std::vector<double>& contrast) {
    std::vector<double> sorted;
    for (double c : contrast)
        if (c > 1e-8) sorted.push_back(c);
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> bounds;
    for (int g = 1; g < kContrastGroups; ++g)
        if (!sorted.empty()) bounds.push_back(sorted[sorted.size() * std::size_t(g) / kContrastGroups]);
    std::vector<int> group(contrast.size());
    for (std::size_t t = 0; t < contrast.size(); ++t)
        group[t] = contrast[t] <= 1e-8 ? 0 : 1 + int(std::upper_bound(bounds.begin(), bounds.end(), contrast[t]) - bounds.begin());
    return group;
}

// How far each of `sums` lies out among those of its contrast group, in units of the
// group's spread: robustly, from the middle 95 % of the group, so that an alteration's
// few tiles cannot widen it; a group's spread is at least the less contrasted one's.
std::vector<double> scoresAmongLikes(const std::vector<Colour>& sums, const std::vector<double>& contrast,
                                     const Colour& weight) {
    const std::size_t n = sums.size();
    const std::vector<int> group = contrastGroups(contrast);
    std::vector<double> score(n, 0.0);
    std::array<double, kChannels> floorSpread{};
    floorSpread.fill(1.0 / 255 / 4 * kTile);
    for (int g = 0; g <= kContrastGroups; ++g) {
        std::array<double, kChannels> centre{}, spread{};
        for (int c = 0; c < kChannels; ++c) {
            std::vector<double> v;
            for (std::size_t t = 0; t < n; ++t)
                if (group[t] == g) v.push_back(sums[t][c]);
            if (v.size() < 20) {
                spread[c] = floorSpread[c], centre[c] = 0;
                continue;
            }
            centre[c] = median(v);
            for (double& x : v) x = std::abs(x - centre[c]);
            spread[c] = std::max(floorSpread[c], percentile(std::move(v), 95) / 1.96);
            floorSpread[c] = spread[c];
        }
        for (std::size_t t = 0; t < n; ++t)
            if (group[t] == g)
                for (int c = 0; c < kChannels; ++c)
                    score[t] = std::max(score[t], weight[c] * std::abs(sums[t][c] - centre[c]) / spread[c]);
    }
    return score;
}

// How far each sum of squared excess over `pixelsSummed` pixels lies beyond those of its
// contrast group: as a multiple of the group's 95th percentile, so that an alteration's few
// tiles cannot raise it, and at least of an 8-bit level at each pixel summed (a sharp,
// noiseless capture has almost no excess anywhere).
std::vector<double> excessAmongLikes(const std::vector<double>& excess, const std::vector<double>& contrast,
                                     int pixelsSummed) {
    const std::vector<int> group = contrastGroups(contrast);
    std::vector<double> score(excess.size(), 0.0);
    double floor = std::pow(1.0 / 255, 2) * pixelsSummed;
    for (int g = 0; g <= kContrastGroups; ++g) {
        std::vector<double> v;
        for (std::size_t t = 0; t < excess.size(); ++t)
            if (group[t] == g) v.push_back(excess[t]);
        if (v.size() >= 20) floor = std::max(floor, percentile(std::move(v), 95));
        for (std::size_t t = 0; t < excess.size(); ++t)
            if (group[t] == g) score[t] = kExcessScale * std::sqrt(excess[t] / floor);
    }
    return score;
}

Judged judgeTiles(const ClassMap& map, const Model& model, const std::vector<Colour>& observed, const Shares& shares,
                  const Fit& fit, const std::vector<std::pair<double, double>>& allowed) {
    Judged judged;
    judged.tiles.assign(std::size_t(kTileColumns) * kTileRows, Tile{});
    auto tileOf = [](int x, int y) {
        return std::size_t((y + kChequeArea.top) / kTile - kTileTop) * kTileColumns + std::size_t((x + kChequeArea.left) / kTile - kTileLeft);
    };
    auto luma = [](const Colour& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    // Each judged pixel's brightness predicted, and what is seen less what is predicted.
    std::vector<double> predicted(kPixels, 0.0);
    std::vector<Colour> residual(kPixels, Colour{});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = std::size_t(y) * kWidth + x;
            Tile& t = judged.tiles[tileOf(x, y)];
            t.left = std::min(t.left, x), t.right = std::max(t.right, x);
            t.top = std::min(t.top, y), t.bottom = std::max(t.bottom, y);
            const int own = map.at(x, y);
            // Letters a pixel away count: blur carries them over.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int k = map.at(x + dx, y + dy);
                    t.hasLetters |= k == kLetters;
                    t.hasForm |= k == kForm;
                }
            t.hasReds |= own >= colour::kFirstRed && own <= colour::kLastRed;
            const double here = luma(model.mean[own]);
            t.contrast += std::pow(here - luma(model.mean[map.at(x + 1, y)]), 2) +
                          std::pow(here - luma(model.mean[map.at(x, y + 1)]), 2);
            // The cheque area's outermost pixels border a paper whose edge the print does
            // not place to a fraction of a pixel: they are not judged (the pattern never
            // reaches the side ones, and the form lies far inside).
            if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) continue;
            const Colour p = fit.predicted(model, shares[i], i);
            Colour r;
            for (int c = 0; c < kChannels; ++c) r[c] = observed[i][c] - p[c];
            predicted[i] = luma(p), residual[i] = opponent(r);
        }
    removeEdgeBias(map, residual);
    for (int y = 1; y < kHeight - 1; ++y)
        for (int x = 1; x < kWidth - 1; ++x) {
            const std::size_t i = std::size_t(y) * kWidth + x;
            Tile& t = judged.tiles[tileOf(x, y)];
            for (int c = 0; c < kChannels; ++c) t.residual[c] += residual[i][c];
            const double seen = predicted[i] + residual[i][0]; // less the print's bias
            t.excess += std::pow(std::max({0.0, allowed[i].first - seen, seen - allowed[i].second}), 2);
        }
    const std::size_t n = judged.tiles.size();
    std::vector<Colour> sums(n), wideSums(n, Colour{});
    std::vector<double> contrast(n), wideContrast(n, 0.0), excess(n), wideExcess(n, 0.0);
    for (std::size_t t = 0; t < n; ++t) {
        Tile& tile = judged.tiles[t];
        tile.lumaResidual = tile.residual[0];
        sums[t] = tile.residual, contrast[t] = tile.contrast, excess[t] = tile.excess;
    }
    // 3 x 3 tiles: a wider alteration's faint evidence, and the colour differences that
    // compression spreads wider than a tile.
    for (int ty = 0; ty < kTileRows; ++ty)
        for (int tx = 0; tx < kTileColumns; ++tx) {
            const std::size_t t = std::size_t(ty) * kTileColumns + tx;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = tx + dx, ny = ty + dy;
                    if (nx < 0 || ny < 0 || nx >= kTileColumns || ny >= kTileRows) continue;
                    const std::size_t u = std::size_t(ny) * kTileColumns + nx;
                    for (int c = 0; c < kChannels; ++c) wideSums[t][c] += sums[u][c];
                    wideContrast[t] += contrast[u];
                    wideExcess[t] += excess[u];
                }
        }
    // The brightness alone: compression halves the colour differences' resolution and
    // rings them within its blocks, and every alteration changes the brightness.
    std::vector<double> score = scoresAmongLikes(sums, contrast, {1, 0, 0});
    std::vector<double> wideScore = scoresAmongLikes(wideSums, wideContrast, {1, 0, 0});
    const std::vector<double> excessScore = excessAmongLikes(excess, contrast, kTile * kTile);
    {
        // How far the face's print (the form and the letters, away from the pattern) strays
        // beyond any registration, against its contrast: a capture lined up most of a pixel
        // off strays everywhere alike, an alteration in a few tiles. Only what the edges show
        // beyond what the capture's flat tiles of one colour show at the same rank counts:
        // noise, grain or a sharp scan's moire on a halftone screen strays without an edge.
        std::vector<double> strays, steps, flat;
        for (std::size_t t = 0; t < n; ++t) {
            const Tile& tile = judged.tiles[t];
            if (tile.hasReds) continue;
            if (contrast[t] <= 1e-8) flat.push_back(excess[t]);
            else if (tile.hasForm || tile.hasLetters) strays.push_back(excess[t]), steps.push_back(contrast[t]);
        }
        if (strays.size() >= 20) {
            const double beyondFlat = percentile(strays, 95) - percentile(flat, 95);
            judged.edgeStray = std::sqrt(std::max(0.0, beyondFlat) / std::max(1e-12, median(steps)));
        }
    }
    const std::vector<double> wideExcessScore = excessAmongLikes(wideExcess, wideContrast, 9 * kTile * kTile);
    for (std::size_t t = 0; t < n; ++t) {
        score[t] = std::max(score[t], excessScore[t]);
        wideScore[t] = std::max(wideScore[t], wideExcessScore[t]);
    }
    for (std::size_t t = 0; t < n; ++t) {
        judged.worstScore = std::max({judged.worstScore, score[t], wideScore[t]});
        judged.tiles[t].flagged |= score[t] > kDifferingScore;
        judged.tiles[t].score = score[t];
    }
    // A wide sum that stands out marks its most telling tile.
    for (int ty = 0; ty < kTileRows; ++ty)
        for (int tx = 0; tx < kTileColumns; ++tx) {
            const std::size_t t = std::size_t(ty) * kTileColumns + tx;
            if (wideScore[t] <= kDifferingScore) continue;
            std::size_t strongest = t;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = tx + dx, ny = ty + dy;
                    if (nx < 0 || ny < 0 || nx >= kTileColumns || ny >= kTileRows) continue;
                    const std::size_t u = std::size_t(ny) * kTileColumns + nx;
                    if (score[u] > score[strongest]) strongest = u;
                }
            judged.tiles[strongest].flagged = true;
            judged.tiles[strongest].score = std::max(judged.tiles[strongest].score, wideScore[t]);
        }
    return judged;
}

// --- Hypotheses tested where an alteration would be made ------------------------------
// An alteration puts in a few pixels something else of a cheque's own making: another of
// the font's glyphs in a text cell, the ground where the pattern had its reds. Each is
// tested where it could be, as a hypothesis against the redraw: which of the two the
// capture's pixels fit better, weighed by how far apart the two would look through this
// capture's blur, colours and noise (a matched filter). What print and capture do to an
// edge is alike under both and falls out; the registration is found again in each text
// cell, within a fraction of a pixel, so that a misregistered edge is not a change.

using Weights = std::array<double, kSpan>;

// The fitted capture, as the local tests see it.
struct Scene {
    const ClassMap& map;
    const Model& model;
    std::vector<Colour> seen;     // each pixel's brightness and colour differences
    std::vector<Colour> residual; // the same, less the fitted model's
    Colour weight;                // each of the three by its noise: 1 / sigma squared
    double sigma;
    int samplesPerPixel;

    Colour lightAt(int x, int y) const {
        x = std::clamp(x, 0, kWidth - 1), y = std::clamp(y, 0, kHeight - 1);
        return model.light[std::size_t(y) * kWidth + x];
    }
};

// A rectangle of cheque area pixels, inclusive, kept off the outermost ones (not judged).
struct Box {
    int left, top, right, bottom;
    Box grown(int by) const {
        return {std::max(1, left - by), std::max(1, top - by), std::min(kWidth - 2, right + by), std::min(kHeight - 2, bottom + by)};
    }
    int width() const { return right - left + 1; }
    int size() const { return width() * (bottom - top + 1); }
};

// The brightness and colour differences `box` would show, each pixel's class given by
// `classAt`, under the blur weights `across` and `down`.
template <typename ClassAt>
void predictBox(const Scene& scene, const Box& box, ClassAt classAt, const Weights& across, const Weights& down,
                std::vector<Colour>& out) {
    out.resize(std::size_t(box.size()));
    std::size_t n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            Colour sum{};
            for (int dy = -kReach; dy <= kReach; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const double w = down[dy + kReach] * across[dx + kReach];
                    const Colour& mean = scene.model.mean[classAt(x + dx, y + dy)];
                    for (int c = 0; c < kChannels; ++c) sum[c] += w * mean[c];
                }
            const Colour light = scene.lightAt(x, y);
            for (int c = 0; c < kChannels; ++c) sum[c] *= light[c];
            out[n++] = opponent(sum);
        }
}

double weightedEnergy(const Scene& scene, const Box& box, const std::vector<Colour>& predicted, const Colour& weight) {
    double e = 0;
    std::size_t n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x, ++n) {
            const Colour& seen = scene.seen[std::size_t(y) * kWidth + x];
            for (int c = 0; c < kChannels; ++c) e += weight[c] * std::pow(seen[c] - predicted[n][c], 2);
        }
    return e;
}

// The case for an alternative against the redraw.
struct Evidence {
    double favour = 0; // how much better the alternative fits: the fall in weighted squared residuals
    double spread = 0; // the weighted squared difference between the two
    // In noise sigmas; above zero the alternative fits better, below the redraw.
    double sigmas() const { return spread > 0 ? favour / (2 * std::sqrt(spread)) : -1e300; }
    // How far apart the two lie, in noise sigmas: the mean of sigmas() either way.
    double separation() const { return std::sqrt(spread) / 2; }
    // How much of the difference the capture shows as the redraw has it: 1 where it fits the
    // redraw, 0 where it fits the alternative.
    double presence() const { return spread > 0 ? (1 - favour / spread) / 2 : 1; }
};

// The evidence for pixels of `box` being of other classes: `changes` lists each changed
// pixel with the redraw's colour less the alternative's (even light); `residual` is the
// capture less the redraw's prediction over `box` (the same order as predictBox).
struct Change {
    int x, y;
    Colour difference;
};
Evidence evidenceFor(const Scene& scene, const Box& box, const std::vector<Change>& changes, const std::vector<Colour>& residual,
                     const Weights& across, const Weights& down, const Colour& weight, std::vector<Colour>& scratch) {
    scratch.assign(std::size_t(box.size()), Colour{});
    const int w = box.width();
    for (const Change& change : changes)
        for (int dy = -kReach; dy <= kReach; ++dy) {
            const int y = change.y + dy;
            if (y < box.top || y > box.bottom) continue;
            for (int dx = -kReach; dx <= kReach; ++dx) {
                const int x = change.x + dx;
                if (x < box.left || x > box.right) continue;
                // The pixel at offset (dx, dy) from the change sees it as its neighbour at (-dx, -dy).
                const double weightOf = down[kReach - dy] * across[kReach - dx];
                Colour& d = scratch[std::size_t(y - box.top) * w + (x - box.left)];
                for (int c = 0; c < kChannels; ++c) d[c] += weightOf * change.difference[c];
            }
        }
    Evidence e;
    std::size_t n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x, ++n) {
            Colour d = scratch[n];
            const Colour light = scene.lightAt(x, y);
            for (int c = 0; c < kChannels; ++c) d[c] *= light[c];
            d = opponent(d);
            for (int c = 0; c < kChannels; ++c) {
                e.favour -= weight[c] * (2 * residual[n][c] * d[c] + d[c] * d[c]);
                e.spread += weight[c] * d[c] * d[c];
            }
        }
    return e;
}

// The font's glyphs, each once.
const std::vector<Glyph>& distinctGlyphs() {
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> all(kFontGlyphs.begin(), kFontGlyphs.end());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return glyphs;
}

// A text cell's test: the strongest case for another glyph, and the weakest separation
// of any (how small a change the capture can show there).
struct CellTest {
    int row, column;
    Region region;
    Box cell;
    bool printed; // whether the redraw has a character there
    double sigmas = -1e300, separation = 1e300;
};

// Registration found again for each part of the pattern tested: shifts of the redraw
// within the tolerance.
constexpr double kPatternShifts[] = {-kRegistrationTolerance, -kRegistrationTolerance / 2, 0.0, kRegistrationTolerance / 2,
                                  kRegistrationTolerance};

// A text cell seen in brightness alone, which the print's inks differ in most and
// compression keeps sharpest; the light is the cell's middle's, which varies little across it.
struct CellView {
    const Scene& scene;
    Box box;                                 // the cell and the pixels its blur reaches
    std::array<double, kClassCount> level{}; // each class's brightness under the cell's light
    std::vector<double> across;              // scratch: the box's rows blurred across

    CellView(const Scene& s, const Box& cell) : scene(s), box(cell.grown(kReach)) {
        const Colour light = s.lightAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        for (int k = 0; k < kClassCount; ++k) {
            Colour lit;
            for (int c = 0; c < kChannels; ++c) lit[c] = s.model.mean[k][c] * light[c];
            level[std::size_t(k)] = opponent(lit)[0];
        }
    }
    // The capture less the brightness the box would show, each pixel's class given by
    // `classAt`, blurred by `wx` across and `wy` down (a separable blur); and its square sum.
    template <typename ClassAt>
    double residual(ClassAt classAt, const Weights& wx, const Weights& wy, std::vector<double>& out) {
        const int w = box.width(), rows = box.bottom - box.top + 1 + 2 * kReach;
        across.assign(std::size_t(w) * rows, 0.0);
        for (int r = 0; r < rows; ++r) {
            const int y = box.top - kReach + r;
            for (int x = box.left; x <= box.right; ++x) {
                double sum = 0;
                for (int dx = -kReach; dx <= kReach; ++dx) sum += wx[dx + kReach] * level[std::size_t(classAt(x + dx, y))];
                across[std::size_t(r) * w + (x - box.left)] = sum;
            }
        }
        out.resize(std::size_t(box.size()));
        double energy = 0;
        std::size_t n = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x, ++n) {
                double sum = 0;
                for (int dy = -kReach; dy <= kReach; ++dy)
                    sum += wy[dy + kReach] * across[std::size_t(y - box.top + kReach + dy) * w + (x - box.left)];
                out[n] = scene.seen[std::size_t(y) * kWidth + x][0] - sum;
                energy += out[n] * out[n];
            }
        return energy;
    }
    // The registration within the tolerance that fits `classAt` best, found across and
    // down in turn by parabolas through ever closer shifts; `best` gets its residual.
    struct Registered {
        double energy, across = 0, down = 0;
    };
    template <typename ClassAt>
    Registered registered(ClassAt classAt, std::vector<double>& best, std::vector<double>& scratch) {
        const int s = scene.samplesPerPixel;
        Registered r{residual(classAt, blurWeights(scene.sigma, 0, s), blurWeights(scene.sigma, 0, s), best)};
        auto energyAt = [&](double across, double down) {
            return residual(classAt, blurWeights(scene.sigma, across, s), blurWeights(scene.sigma, down, s), scratch);
        };
        for (double step : {kRegistrationTolerance / 2, kRegistrationTolerance / 4, kRegistrationTolerance / 8})
            for (bool down : {false, true}) {
                double& shift = down ? r.down : r.across;
                const double centre = shift, here = r.energy;
                auto tryShift = [&](double candidate) {
                    candidate = std::clamp(candidate, -kRegistrationTolerance, kRegistrationTolerance);
                    const double e = down ? energyAt(r.across, candidate) : energyAt(candidate, r.down);
                    if (e < r.energy) r.energy = e, shift = candidate, std::swap(scratch, best);
                    return e;
                };
                const double before = tryShift(centre - step), after = tryShift(centre + step);
                const double curvature = before - 2 * here + after;
                if (curvature > 0) tryShift(centre + step * (before - after) / (2 * curvature));
            }
        return r;
    }
    // The case for brightness changes at `changes` (the redraw's less the alternative's),
    // given the redraw's `residual`: in units of the brightness's noise.
    Evidence evidence(const std::vector<std::pair<int, double>>& changes, const std::vector<double>& residual,
                      const Weights& wx, const Weights& wy, std::vector<double>& d) const {
        const int w = box.width();
        d.assign(std::size_t(box.size()), 0.0);
        int left = box.right, right = box.left, top = box.bottom, bottom = box.top;
        for (const auto& [at, change] : changes) {
            const int cx = at % kWidth, cy = at / kWidth;
            for (int dy = -kReach; dy <= kReach; ++dy) {
                const int y = cy + dy;
                if (y < box.top || y > box.bottom) continue;
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const int x = cx + dx;
                    if (x < box.left || x > box.right) continue;
                    // The pixel at (dx, dy) from the change sees it as its neighbour at (-dx, -dy).
                    d[std::size_t(y - box.top) * w + (x - box.left)] += wy[kReach - dy] * wx[kReach - dx] * change;
                }
            }
            left = std::min(left, cx - kReach), right = std::max(right, cx + kReach);
            top = std::min(top, cy - kReach), bottom = std::max(bottom, cy + kReach);
        }
        double favour = 0, spread = 0;
        for (int y = std::max(top, box.top); y <= std::min(bottom, box.bottom); ++y)
            for (int x = std::max(left, box.left); x <= std::min(right, box.right); ++x) {
                const std::size_t n = std::size_t(y - box.top) * w + (x - box.left);
                favour -= 2 * residual[n] * d[n] + d[n] * d[n];
                spread += d[n] * d[n];
            }
        return {scene.weight[0] * favour, scene.weight[0] * spread};
    }
};

// The share of a cell's misfit beyond the noise another glyph must account for.
constexpr double kMostOfTheMisfit = 0.6;

// The cells tested: every cell of the text fields (in black), and every other cell whose
// black or grey print is one of the font's glyphs (in that ink).
std::vector<CellTest> testGlyphCells(const Scene& scene) {
    std::vector<CellTest> tests;
    const auto& glyphs = distinctGlyphs();
    const Weights still = blurWeights(scene.sigma, 0, scene.samplesPerPixel);
    std::vector<double> residual, bestResidual, scratch;
    std::vector<std::pair<int, double>> changes;
    for (int row = rowOf(0) + 1; row <= rowOf(kHeight - 1) - 1; ++row)
        for (int column = columnOf(0) + 1; column <= columnOf(kWidth - 1) - 1; ++column) {
            const int left = kCellWidth * (column - 1) - kChequeArea.left, top = kCellHeight * (row - 1) - kChequeArea.top;
            const Box cell{left, top, left + kCellWidth - 1, top + kCellHeight - 1};
            const TextField* field = fieldAt(left, top);
            // The cell's print, and whether it is a glyph of one ink.
            int ink = field ? kLetters : -1;
            bool oneInk = true;
            Glyph shown{};
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x) {
                    const int k = scene.map.at(left + x, top + y);
                    if (k != kLetters && k != kForm) continue;
                    if (ink < 0) ink = k;
                    oneInk &= k == ink;
                    shown[std::size_t(y)] |= std::uint8_t(0x80 >> x);
                }
            if (ink < 0 || !oneInk) continue;
            if (!field && !std::binary_search(glyphs.begin(), glyphs.end(), shown)) continue;
            CellView view(scene, cell);
            auto redrawn = [&](int x, int y) { return scene.map.at(x, y); };
            // The redraw's best registration here, where any print's edge reaches the cell.
            bool edged = false;
            for (int y = view.box.top - kReach; y <= view.box.bottom + kReach && !edged; ++y)
                for (int x = view.box.left - kReach; x <= view.box.right + kReach && !edged; ++x) {
                    const int k = scene.map.at(x, y);
                    edged = k == kLetters || k == kForm;
                }
            const CellView::Registered redrawnFit =
                edged ? view.registered(redrawn, bestResidual, residual) : CellView::Registered{view.residual(redrawn, still, still, bestResidual)};
            const Weights across = blurWeights(scene.sigma, redrawnFit.across, scene.samplesPerPixel);
            const Weights down = blurWeights(scene.sigma, redrawnFit.down, scene.samplesPerPixel);
            CellTest test{row, column, field ? field->region : Region::restOfFace, cell, shown != Glyph{}};
            // The strongest case for another glyph, and the glyph that fits best (they differ
            // where the cell is far from the redraw and many glyphs fit part of the misfit).
            const Glyph *strongest = nullptr, *closest = nullptr;
            double closestFavour = 0;
            auto changesFor = [&](const Glyph& g) {
                changes.clear();
                for (int y = 0; y < kCellHeight; ++y)
                    for (int x = 0; x < kCellWidth; ++x) {
                        const bool was = shown[std::size_t(y)] & (0x80 >> x), is = g[std::size_t(y)] & (0x80 >> x);
                        if (was == is) continue;
                        const int k = scene.map.at(left + x, top + y);
                        changes.emplace_back((top + y) * kWidth + left + x,
                                             view.level[std::size_t(k)] - view.level[std::size_t(is ? ink : kGround)]);
                    }
            };
            for (const Glyph& g : glyphs) {
                if (g == shown) continue;
                changesFor(g);
                const Evidence e = view.evidence(changes, bestResidual, across, down, scratch);
                test.separation = std::min(test.separation, e.separation());
                if (e.sigmas() > test.sigmas) test.sigmas = e.sigmas(), strongest = &g;
                if (e.favour > closestFavour) closestFavour = e.favour, closest = &g;
            }
            // Those alternatives, registered as well as they can be too.
            auto confirmedSigmas = [&](const Glyph& g) {
                auto altered = [&](int x, int y) {
                    const int cx = x - left, cy = y - top;
                    if (cx < 0 || cy < 0 || cx >= kCellWidth || cy >= kCellHeight) return scene.map.at(x, y);
                    if (g[std::size_t(cy)] & (0x80 >> cx)) return ink;
                    return shown[std::size_t(cy)] & (0x80 >> cx) ? kGround : scene.map.at(x, y);
                };
                std::vector<double> otherResidual;
                const double alternative = view.registered(altered, otherResidual, residual).energy;
                const double redrawnEnergy = edged ? redrawnFit.energy : view.registered(redrawn, otherResidual, residual).energy;
                changesFor(g);
                const Evidence e = view.evidence(changes, bestResidual, across, down, scratch);
                // Another glyph must account for most of what the redraw leaves beyond the
                // noise, not merely for a little of a misfit spread over the cell (a cluster of
                // the pattern's dots printed darker than their like).
                const double sigmas = Evidence{scene.weight[0] * (redrawnEnergy - alternative), e.spread}.sigmas();
                const double beyondNoise = redrawnEnergy - view.box.size() / scene.weight[0];
                return redrawnEnergy - alternative < kMostOfTheMisfit * beyondNoise ? std::min(sigmas, 0.0) : sigmas;
            };
            if (strongest && test.sigmas > 0) {
                test.sigmas = confirmedSigmas(*strongest);
                if (closest != strongest) test.sigmas = std::max(test.sigmas, confirmedSigmas(*closest));
            }
            tests.push_back(test);
        }
    return tests;
}

// The most of the reds' colour a capture may show where they were taken away.
constexpr double kMostPresence = 0.25;
// The least of its colour nine in ten of a dependable red's lone pixels show.
constexpr double kLeastLonePresence = 0.5;

// Which of the pattern's reds this capture prints dependably, and how dependably. Print
// renders a lone dot of some colours (a light red's few halftone dots) so faintly that its
// absence could not be told from it; so each red's lone pixels are tested one by one, away
// from the face's print: a red is dependable when nine in ten of them show most of their
// colour, and the colour they show, dot to dot, says how far a few dots' may fall short.
using RedSet = std::array<bool, kClassCount>;
bool isRed(int k) { return k >= colour::kFirstRed && k <= colour::kLastRed; }
struct LoneDots {
    RedSet dependable{};
    double typical = 1, spread = 0; // their presence's middle and robust spread
    double separation = 1;          // a dot's evidence either way, squared: a window's dots in these units
};
LoneDots loneDots(const Scene& scene) {
    const Weights still = blurWeights(scene.sigma, 0, scene.samplesPerPixel);
    std::array<std::vector<Evidence>, kClassCount> tested;
    std::vector<Colour> residual, scratch;
    for (int y = 1 + kReach; y < kHeight - 1 - kReach; ++y)
        for (int x = 1 + kReach; x < kWidth - 1 - kReach; ++x) {
            const int k = scene.map.at(x, y);
            if (!isRed(k)) continue;
            bool clear = true;
            for (int dy = -kReach; dy <= kReach && clear; ++dy)
                for (int dx = -kReach; dx <= kReach && clear; ++dx) {
                    const int near = scene.map.at(x + dx, y + dy);
                    clear = near != kLetters && near != kForm;
                }
            if (!clear) continue;
            Colour d;
            for (int c = 0; c < kChannels; ++c) d[c] = scene.model.mean[k][c] - scene.model.mean[kGround][c];
            const Box box = Box{x, y, x, y}.grown(kReach);
            residual.clear();
            for (int v = box.top; v <= box.bottom; ++v)
                for (int u = box.left; u <= box.right; ++u) residual.push_back(scene.residual[std::size_t(v) * kWidth + u]);
            tested[std::size_t(k)].push_back(evidenceFor(scene, box, {{x, y, d}}, residual, still, still, scene.weight, scratch));
        }
    LoneDots dots;
    std::vector<double> presences, spreads;
    for (int k = colour::kFirstRed; k <= colour::kLastRed; ++k) {
        std::vector<double> p;
        for (const Evidence& e : tested[std::size_t(k)]) p.push_back(e.presence());
        if (p.size() < 30) continue;
        if (percentile(p, 10) <= kLeastLonePresence) continue;
        dots.dependable[std::size_t(k)] = true;
        presences.insert(presences.end(), p.begin(), p.end());
        for (const Evidence& e : tested[std::size_t(k)]) spreads.push_back(e.spread);
    }
    if (presences.empty()) return dots;
    dots.typical = median(presences);
    std::vector<double> off;
    for (double p : presences) off.push_back(std::abs(p - dots.typical));
    dots.spread = 1.4826 * median(off);
    dots.separation = std::max(1e-12, median(spreads));
    return dots;
}

// The pattern's test: for each tile, and each 3 x 3 tiles, the case for its dependable
// reds having been taken away (the ground in their place).
struct PatternTest {
    Box box;
    Evidence evidence;
    // Whether the capture shows the reds taken away: surely, beyond its noise; most of
    // their colour gone; and further below what its lone dots show than dots printed as
    // these are would fall short together.
    bool takenAway(const LoneDots& dots) const {
        const double together = dots.spread / std::sqrt(std::max(1.0, evidence.spread / dots.separation));
        return evidence.sigmas() > kPatternEvidence && evidence.presence() < kMostPresence &&
               dots.typical - evidence.presence() > kPatternEvidence * together;
    }
};
// The strongest cases confirmed, and enough of them to name the region.
constexpr std::size_t kMostConfirmed = 64;
constexpr int kEnoughConfirmed = 8;
std::vector<PatternTest> testPatternTiles(const Scene& scene, const std::vector<Tile>& tiles, const LoneDots& dots) {
    const RedSet& dependable = dots.dependable;
    std::vector<PatternTest> tests;
    const Weights still = blurWeights(scene.sigma, 0, scene.samplesPerPixel);
    std::vector<Colour> residual, scratch;
    std::vector<Change> changes;
    for (int span : {1, 3})
        for (int ty = 0; ty + span <= kTileRows; ++ty)
            for (int tx = 0; tx + span <= kTileColumns; ++tx) {
                const Tile& first = tiles[std::size_t(ty) * kTileColumns + tx];
                const Tile& last = tiles[std::size_t(ty + span - 1) * kTileColumns + tx + span - 1];
                const Box area{first.left, first.top, last.right, last.bottom};
                if (area.left > area.right || area.top > area.bottom) continue;
                changes.clear();
                for (int y = area.top; y <= area.bottom; ++y)
                    for (int x = area.left; x <= area.right; ++x) {
                        const int k = scene.map.at(x, y);
                        if (!dependable[std::size_t(k)]) continue;
                        Colour d;
                        for (int c = 0; c < kChannels; ++c) d[c] = scene.model.mean[k][c] - scene.model.mean[kGround][c];
                        changes.push_back({x, y, d});
                    }
                if (changes.empty()) continue;
                const Box box = area.grown(kReach);
                residual.clear();
                for (int y = box.top; y <= box.bottom; ++y)
                    for (int x = box.left; x <= box.right; ++x) residual.push_back(scene.residual[std::size_t(y) * kWidth + x]);
                const Evidence e = evidenceFor(scene, box, changes, residual, still, still, scene.weight, scratch);
                tests.push_back({area, e});
            }
    // The strongest cases again, each hypothesis registered as well as it can be: an edge
    // of the form or a letter lined up a fraction of a pixel off is no pattern taken away.
    std::sort(tests.begin(), tests.end(),
              [](const PatternTest& a, const PatternTest& b) { return a.evidence.sigmas() > b.evidence.sigmas(); });
    std::array<Weights, std::size(kPatternShifts)> shifted;
    for (std::size_t k = 0; k < shifted.size(); ++k) shifted[k] = blurWeights(scene.sigma, kPatternShifts[k], scene.samplesPerPixel);
    std::vector<Colour> predicted;
    auto leastEnergy = [&](const Box& box, auto classAt) {
        double least = 1e300;
        for (const Weights& down : shifted)
            for (const Weights& across : shifted) {
                predictBox(scene, box, classAt, across, down, predicted);
                least = std::min(least, weightedEnergy(scene, box, predicted, scene.weight));
            }
        return least;
    };
    std::size_t tried = 0;
    int confirmed = 0;
    for (PatternTest& t : tests) {
        // Registration moves a little colour, never most of it: only cases already near
        // are worth registering again.
        const bool near = t.evidence.sigmas() > kPatternEvidence / 2 && t.evidence.presence() < 2 * kMostPresence;
        if (!near || tried >= kMostConfirmed || confirmed >= kEnoughConfirmed) {
            t.evidence.favour = std::min(t.evidence.favour, 0.0);
            continue;
        }
        ++tried;
        const Box box = t.box.grown(kReach);
        const double redrawn = leastEnergy(box, [&](int x, int y) { return scene.map.at(x, y); });
        const double takenAway = leastEnergy(box, [&](int x, int y) {
            const int k = scene.map.at(x, y);
            const bool inside = x >= t.box.left && x <= t.box.right && y >= t.box.top && y <= t.box.bottom;
            return inside && dependable[std::size_t(k)] ? kGround : k;
        });
        t.evidence.favour = redrawn - takenAway;
        confirmed += t.takenAway(dots);
    }
    return tests;
}

// How well the capture's reds follow the redraw's at a coarse scale, where print and blur
// lose nothing: the correlation, over blocks of 8 x 8 pixels, of the redraw's red pixels
// with the capture's redness above the ground's; and the redness's spread across blocks in
// its noise's units (a capture without colour has no reds to follow).
struct RedsAgreement {
    double correlation = 1, spread = 0;
};
RedsAgreement redsAgreement(const Scene& scene) {
    constexpr int kBlock = 8;
    std::vector<double> reds, redness;
    for (int top = 0; top + kBlock <= kHeight; top += kBlock)
        for (int left = 0; left + kBlock <= kWidth; left += kBlock) {
            double count = 0, sum = 0;
            for (int y = top; y < top + kBlock; ++y)
                for (int x = left; x < left + kBlock; ++x) {
                    const std::size_t i = std::size_t(y) * kWidth + x;
                    const int k = scene.map.at(x, y);
                    count += k >= colour::kFirstRed && k <= colour::kLastRed;
                    Colour ground;
                    for (int ch = 0; ch < kChannels; ++ch) ground[ch] = scene.model.mean[kGround][ch] * scene.model.light[i][ch];
                    sum += scene.seen[i][1] - opponent(ground)[1];
                }
            reds.push_back(count), redness.push_back(sum);
        }
    const double n = double(reds.size());
    const double meanReds = std::accumulate(reds.begin(), reds.end(), 0.0) / n;
    const double meanRedness = std::accumulate(redness.begin(), redness.end(), 0.0) / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t b = 0; b < reds.size(); ++b) {
        sxx += std::pow(reds[b] - meanReds, 2), syy += std::pow(redness[b] - meanRedness, 2);
        sxy += (reds[b] - meanReds) * (redness[b] - meanRedness);
    }
    RedsAgreement a;
    if (sxx > 0 && syy > 0) a.correlation = sxy / std::sqrt(sxx * syy);
    // A block's sum of noise has kBlock times a pixel's sigma.
    a.spread = std::sqrt(syy / n) / (kBlock / std::sqrt(scene.weight[1]));
    return a;
}

} // namespace

std::string tooBlurredReason(double sigma) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "too blurred: its edges spread over %.1f picture pixels, at most %.1f can be checked; "
                  "focus, hold still, or scan it",
                  2.563 * sigma, 2.563 * kLargestBlurSigma);
    return text;
}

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

Judgement judgeCapture(const RgbImage& straightened, const Framebuffer& redraw, const Palette& palette) {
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
    const MixedPixels mixed(map);
    Fit fit{map, observed, mixed, std::vector<std::uint8_t>(kPixels, 1)};
    Model model;
    model.light.assign(kPixels, Colour{1.0, 1.0, 1.0});
    model.present[kOutside] = true;
    for (std::uint8_t k : map.classOf) model.present[k] = true;
    Shares shares = MixedPixels::unblurred(map);
    // The shares of the blurs and registrations tried, which leave `shares` as it is.
    Shares trialShares = shares;
    auto shareFor = [&](Shares& into, double sigma) {
        auto w = blurWeights(sigma, 0.0, s);
        mixed.share(into, w, w);
    };
    double sigma = 0.35;
    shareFor(shares, sigma);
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
        // A trial of the colours alone: the light stays the model's.
        const auto means = model.mean;
        shareFor(trialShares, candidate);
        fit.fitColours(model, trialShares);
        const double misfit = fit.misfit(model, trialShares, cap);
        model.mean = means;
        return misfit;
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
    shareFor(shares, sigma);
    fit.fitColours(model, shares);
    fit.fitLight(model, shares);
    fit.fitColours(model, shares);
    dropOutliers();
    fit.fitLight(model, shares);
    fit.fitColours(model, shares);

    // The noise on the ground, from its pixels' residuals, robustly: most of them lie away
    // from any edge, where only noise tells.
    Colour groundNoise{};
    {
        std::array<std::vector<double>, kChannels> residuals;
        for (std::size_t i = 0; i < kPixels; ++i) {
            if (!fit.used[i] || map.classOf[i] != kGround) continue;
            Colour p = fit.predicted(model, shares[i], i);
            for (int c = 0; c < kChannels; ++c) residuals[c].push_back(std::abs(observed[i][c] - p[c]));
        }
        // Quantisation to 8 bits is the least noise there is.
        for (int c = 0; c < kChannels; ++c) groundNoise[c] = std::max(1.0 / 255 / 4, 1.4826 * median(residuals[c]));
    }

    Scene scene{map, model, std::vector<Colour>(kPixels), std::vector<Colour>(kPixels), {}, sigma, s};
    {
        std::array<std::vector<double>, kChannels> groundResiduals;
        for (std::size_t i = 0; i < kPixels; ++i) {
            scene.seen[i] = opponent(observed[i]);
            const Colour p = fit.predicted(model, shares[i], i);
            Colour r;
            for (int c = 0; c < kChannels; ++c) r[c] = observed[i][c] - p[c];
            scene.residual[i] = opponent(r);
            if (fit.used[i] && map.classOf[i] == kGround)
                for (int c = 0; c < kChannels; ++c) groundResiduals[c].push_back(std::abs(scene.residual[i][c]));
        }
        for (int c = 0; c < kChannels; ++c)
            scene.weight[c] = 1 / std::pow(std::max(1.0 / 255 / 4, 1.4826 * median(groundResiduals[c])), 2);
    }
    // The reds must follow the redraw's at a coarse scale, where neither blur nor
    // registration moves them: a capture whose reds lie elsewhere shows another pattern.
    const RedsAgreement agreement = redsAgreement(scene);
    j.measures.redsCorrelation = agreement.correlation, j.measures.rednessSpread = agreement.spread;
    if (agreement.spread > kLeastRednessSpread && agreement.correlation < kLeastRedsCorrelation) {
        j.verdict = Verdict::altered;
        RegionFinding f{Region::pattern, "", 0, 0, kWidth - 1, kHeight - 1};
        f.where = pixelsText(f);
        j.findings.push_back(f);
        j.differing.assign(kPixels, 1);
        return j;
    }
    // The quality a comparison needs. Beyond the first limit of blur the capture is judged
    // only to find what was changed: what it shows is evidence, what it hides is doubt.
    if (sigma > kLargestBlurSigmaForChanges) {
        j.reason = tooBlurredReason(sigma);
        return j;
    }
    const bool tooBlurredForGenuine = sigma > kLargestBlurSigma;
    auto luminance = [](const Colour& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; };
    // The letters, the form and each of the pattern's reds must stand out from the ground.
    double weakest = 1e300;
    int weakestClass = -1;
    for (int k = 1; k <= kForm; ++k) {
        if (!model.present[k] || palette[k] == palette[kGround]) continue;
        double separation = 0;
        for (int c = 0; c < kChannels; ++c)
            separation = std::max(separation, std::abs(model.mean[k][c] - model.mean[kGround][c]) /
                                                  (std::sqrt(2.0) * groundNoise[c]));
        if (separation < weakest) weakest = separation, weakestClass = k;
    }
    j.measures.weakestContrast = weakest;
    double groundClipped = double(clipped[kGround] + clipped[kForm]) / std::max(1L, counted[kGround] + counted[kForm]);
    if (groundClipped > 0.05) {
        j.reason = "over-exposed: the light parts of the cheque are white out; use less light or exposure";
        return j;
    }
    // Too little light leaves too few levels for a changed pixel to tell, whatever the noise.
    const double groundLevel = luminance(model.mean[kGround]) * luminance(model.light[kPixels / 2]);
    if (groundLevel < 0.03) {
        j.reason = "too dark: light the cheque better or expose longer";
        return j;
    }
    if (weakest < kLeastContrast) {
        if (groundLevel > 0.6) j.reason = "over-exposed: the cheque's colours are too pale to tell apart; use less light";
        else if (weakestClass >= colour::kFirstRed && weakestClass <= colour::kLastRed) {
            j.reason = "the pattern's reds cannot be told from the ground: capture it in colour, in better light";
        } else j.reason = "the printed colours are too faint or too noisy to tell apart: capture it in better light";
        return j;
    }

    // Compared at the scale the capture carries. Compression keeps a patch's mean and
    // spoils its detail (JPEG quantises 8 x 8 blocks and halves the colour's resolution),
    // blur and registration move light across an edge without losing it, and an
    // alteration changes a cluster of picture pixels the same way: so the residuals are
    // summed over tiles of the text grid, 4 x 4 picture pixels, and over 3 x 3 tiles, and
    // each sum is weighed against the sums of the capture's own tiles of like contrast.
    // Each pixel's brightness as any registration within the tolerance would show it, and
    // as a capture as sharp as the picture would.
    std::vector<std::pair<double, double>> allowed(kPixels, {1e300, -1e300});
    {
        std::vector<std::pair<std::array<double, kSpan>, std::array<double, kSpan>>> variants;
        for (int ny = -1; ny <= 1; ++ny)
            for (int nx = -1; nx <= 1; ++nx)
                variants.emplace_back(blurWeights(sigma, nx * kRegistrationTolerance, s),
                                      blurWeights(sigma, ny * kRegistrationTolerance, s));
        variants.emplace_back(blurWeights(kSharpest, 0, s), blurWeights(kSharpest, 0, s));
        auto allow = [&](std::size_t i, const Shares& moved) {
            const double y = luminance(fit.predicted(model, moved[i], i));
            allowed[i].first = std::min(allowed[i].first, y);
            allowed[i].second = std::max(allowed[i].second, y);
        };
        // A pixel wholly its own class looks the same whatever the blur and registration.
        for (std::size_t i = 0; i < kPixels; ++i)
            if (mixed.at[i] < 0) allow(i, shares);
        for (const auto& [across, down] : variants) {
            mixed.share(trialShares, across, down);
            for (const MixedPixels::Pixel& p : mixed.pixels) allow(std::size_t(p.index), trialShares);
        }
    }
    const Judged judged = judgeTiles(map, model, observed, shares, fit, allowed);
    j.measures.worstScore = judged.worstScore;
    const std::vector<CellTest> cellTests = testGlyphCells(scene);
    const LoneDots dots = loneDots(scene);
    const std::vector<PatternTest> patternTests = testPatternTiles(scene, judged.tiles, dots);
    j.measures.dependableReds = int(std::count(dots.dependable.begin(), dots.dependable.end(), true));
    j.measures.patternEvidence = -99;
    for (const PatternTest& t : patternTests)
        if (t.evidence.presence() < kMostPresence) j.measures.patternEvidence = std::max(j.measures.patternEvidence, t.evidence.sigmas());
    // Figures below this say only that nothing came near.
    j.measures.glyphEvidence = -99, j.measures.glyphSeparation = 1e300;
    for (const CellTest& t : cellTests) {
        j.measures.glyphEvidence = std::max(j.measures.glyphEvidence, t.sigmas);
        j.measures.glyphSeparation = std::min(j.measures.glyphSeparation, t.separation);
    }
    j.measures.edgeRinging = judged.edgeStray;
    j.differing.assign(kPixels, 0);
    std::array<RegionFinding, kRegionCount> found;
    // Each text cell's strongest evidence, by region.
    std::array<std::array<std::array<double, 82>, 31>, kRegionCount> cells{};
    std::array<bool, kRegionCount> any{};
    auto mark = [&](Region region, const Box& box, double score) {
        RegionFinding& f = found[int(region)];
        if (!any[int(region)]) f = {region, "", box.left, box.top, box.right, box.bottom};
        any[int(region)] = true;
        f.left = std::min(f.left, box.left), f.top = std::min(f.top, box.top);
        f.right = std::max(f.right, box.right), f.bottom = std::max(f.bottom, box.bottom);
        const TextField* field = fieldAt(box.left, box.top);
        if (field && region == field->region) {
            double& cell = cells[int(region)][rowOf(box.top)][columnOf(box.left)];
            cell = std::max(cell, score);
        }
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x) j.differing[std::size_t(y) * kWidth + x] = 1;
    };
    // The text cells are judged by their glyphs, registered cell by cell: a tile of one
    // counts only when it lies beyond anything an edge out of line could give.
    std::vector<std::uint8_t> inTestedCell(kPixels, 0);
    for (const CellTest& t : cellTests)
        for (int y = t.cell.top; y <= t.cell.bottom; ++y)
            for (int x = t.cell.left; x <= t.cell.right; ++x) inTestedCell[std::size_t(y) * kWidth + x] = 1;
    long formTiles = 0, formFlagged = 0;
    for (const Tile& t : judged.tiles) {
        formTiles += t.hasForm;
        if (!t.flagged) continue;
        formFlagged += t.hasForm;
        bool inCells = true;
        for (int y = t.top; y <= t.bottom && inCells; ++y)
            for (int x = t.left; x <= t.right && inCells; ++x) inCells = inTestedCell[std::size_t(y) * kWidth + x];
        if (inCells && t.score <= kDifferingScoreInCells) continue;
        const TextField* field = fieldAt(t.left, t.top);
        // Ink added is darker than the ground; a pattern taken away is lighter.
        const bool darker = t.lumaResidual < 0;
        const Region region = field && (t.hasLetters || darker) ? field->region
                              : t.hasForm && (darker || !t.hasReds) ? Region::restOfFace
                                                                    : Region::pattern;
        mark(region, {t.left, t.top, t.right, t.bottom}, t.score);
    }
    for (const CellTest& t : cellTests)
        if (t.sigmas > kGlyphEvidence) mark(t.region, t.cell, t.sigmas);
    // The pattern within one printed character's cell is that text's: a cell pasted over
    // another brings its pattern with its glyph.
    auto printedCellOf = [&](const Box& box) -> const CellTest* {
        for (const CellTest& t : cellTests)
            if (t.region != Region::restOfFace && box.left >= t.cell.left && box.right <= t.cell.right &&
                box.top >= t.cell.top && box.bottom <= t.cell.bottom && t.printed)
                return &t;
        return nullptr;
    };
    for (const PatternTest& t : patternTests) {
        if (!t.takenAway(dots)) continue;
        const CellTest* cell = printedCellOf(t.box);
        mark(cell ? cell->region : Region::pattern, cell ? cell->cell : t.box, t.evidence.sigmas());
    }
    // The printed form is the same on every cheque: where much of it fails to match, or the
    // edges stray everywhere beyond any registration allowed, the capture was not lined up
    // with the redraw, and nothing can be said of the rest.
    if (formFlagged * 4 > formTiles || judged.edgeStray > kMostEdgeRinging) {
        j.reason = "the cheque could not be lined up with its redraw; capture it flatter and sharper";
        return j;
    }
    for (int r = 0; r < kRegionCount; ++r) {
        if (!any[r]) continue;
        RegionFinding f = found[r];
        if (f.region == Region::pattern || f.region == Region::restOfFace) {
            f.where = pixelsText(f);
        } else {
            for (int row = 1; row <= 30; ++row) {
                int first = 0, last = 0;
                // Blur carries a changed glyph's edge into the next cell, much weakened.
                const auto& line = cells[r][row];
                for (int col = 1; col <= 80; ++col)
                    if (line[col] > 0 && 2 * line[col] >= std::max(line[col - 1], line[col + 1]))
                        last = col, first = first ? first : col;
                if (first) f.where += (f.where.empty() ? "" : " and ") + columnsText(first, last, row);
            }
        }
        j.findings.push_back(f);
    }
    if (tooBlurredForGenuine && j.findings.empty()) {
        j.reason = tooBlurredReason(sigma);
        j.differing.clear();
        return j;
    }
    j.verdict = j.findings.empty() ? Verdict::genuine : Verdict::altered;
    return j;
}

} // namespace paper
