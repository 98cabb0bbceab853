#include "paper/capture_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace paper {

namespace {

// --- Small linear algebra -------------------------------------------------------------

// Solves the n x n system a x = b in place (b becomes x) by Gaussian elimination, for each
// right-hand side b; false when the matrix is singular. Nonzero entries lie within `band`
// of the diagonal; a banded matrix must be positive definite (no pivoting then), a full
// one (band n) may be any: its rows are pivoted.
bool solveLinear(std::vector<double>& a, std::initializer_list<std::vector<double>*> sides, int n, int band) {
    const bool pivoting = band >= n;
    for (int column = 0; column < n; ++column) {
        int last = std::min(n - 1, column + band);
        if (pivoting) {
            int pivot = column;
            for (int row = column + 1; row < n; ++row)
                if (std::fabs(a[row * n + column]) > std::fabs(a[pivot * n + column])) pivot = row;
            if (pivot != column) {
                for (int k = 0; k < n; ++k) std::swap(a[pivot * n + k], a[column * n + k]);
                for (std::vector<double>* b : sides) std::swap((*b)[pivot], (*b)[column]);
            }
        }
        if (std::fabs(a[column * n + column]) < 1e-300) return false;
        for (int row = column + 1; row <= last; ++row) {
            double factor = a[row * n + column] / a[column * n + column];
            if (factor == 0) continue;
            for (int k = column; k <= last; ++k) a[row * n + k] -= factor * a[column * n + k];
            for (std::vector<double>* b : sides) (*b)[row] -= factor * (*b)[column];
        }
    }
    for (std::vector<double>* side : sides) {
        std::vector<double>& b = *side;
        for (int row = n - 1; row >= 0; --row) {
            double sum = b[row];
            for (int k = row + 1; k <= std::min(n - 1, row + band); ++k) sum -= a[row * n + k] * b[k];
            b[row] = sum / a[row * n + row];
        }
    }
    return true;
}

Homography multiply(const Homography& a, const Homography& b) {
    Homography product{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k) product[row * 3 + column] += a[row * 3 + k] * b[k * 3 + column];
    return product;
}

// The similarity that moves points to their centroid and scales them to a mean distance
// of sqrt(2) from it, which keeps the homography's equations well conditioned.
template <class Point>
Homography normalisingTransform(const std::vector<Point>& points) {
    double cx = 0, cy = 0;
    for (const Point& p : points) cx += p.x, cy += p.y;
    cx /= double(points.size());
    cy /= double(points.size());
    double distance = 0;
    for (const Point& p : points) distance += std::hypot(p.x - cx, p.y - cy);
    distance /= double(points.size());
    double scale = distance > 0 ? std::sqrt(2.0) / distance : 1.0;
    return {scale, 0, -scale * cx, 0, scale, -scale * cy, 0, 0, 1};
}

// --- Images ---------------------------------------------------------------------------

// Black ink is dark in every channel, whatever the light's colour; paper is light in every
// channel; a coloured desk or the pattern's reds are light in at least one. So the
// brightest channel tells ink from everything else.
int brightestChannel(const std::uint8_t* pixel) { return std::max({pixel[0], pixel[1], pixel[2]}); }

// A value of `source` between pixel centres, bilinear; points beyond the edge take the
// edge's value.
struct BilinearPlace {
    int x0, y0, x1, y1;
    float ax, ay;
};
inline BilinearPlace bilinearPlace(int width, int height, double x, double y) {
    double fx = std::clamp(x - 0.5, 0.0, double(width - 1));
    double fy = std::clamp(y - 0.5, 0.0, double(height - 1));
    int x0 = std::min(int(fx), std::max(0, width - 2)), y0 = std::min(int(fy), std::max(0, height - 2));
    int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    return {x0, y0, x1, y1, float(fx - x0), float(fy - y0)};
}
float interpolate(float topLeft, float topRight, float bottomLeft, float bottomRight, const BilinearPlace& place) {
    float top = topLeft + (topRight - topLeft) * place.ax;
    float bottom = bottomLeft + (bottomRight - bottomLeft) * place.ax;
    return top + (bottom - top) * place.ay;
}
template <class Source>
float bilinear(const Source& source, int width, int height, double x, double y) {
    const BilinearPlace p = bilinearPlace(width, height, x, y);
    return interpolate(source.at(p.x0, p.y0), source.at(p.x1, p.y0), source.at(p.x0, p.y1), source.at(p.x1, p.y1), p);
}

// A single-channel image of floats.
struct Grey {
    int width = 0, height = 0;
    std::vector<float> value;
    float at(int x, int y) const { return value[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    float sample(double x, double y) const { return bilinear(*this, width, height, x, y); }
};

// The brightest channel of the capture itself, bilinear between pixel centres: the marks'
// edges are found on it without copying a whole large capture.
struct BrightestOfCapture {
    const RgbImage& image;
    float at(int x, int y) const {
        return float(brightestChannel(&image.rgb[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3]));
    }
    float sample(double x, double y) const { return bilinear(*this, image.width, image.height, x, y); }
};

bool wellFormed(const RgbImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgb.size() == std::size_t(image.width) * std::size_t(image.height) * 3;
}


// The capture's region [x0, x0 + factor * width) x [y0, ...) reduced by `factor`, each
// pixel the mean of its block of `channelValue`.
template <class ChannelValue>
Grey reduce(const RgbImage& capture, int x0, int y0, int width, int height, int factor, ChannelValue channelValue) {
    Grey grey{width, height, std::vector<float>(std::size_t(width) * std::size_t(height), 0.0f)};
    std::vector<float> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t* line = &capture.rgb[(std::size_t(y0 + y * factor + dy) * std::size_t(capture.width) +
                                                     std::size_t(x0)) * 3];
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int dx = 0; dx < factor; ++dx) sum += channelValue(line + (x * factor + dx) * 3);
                row[std::size_t(x)] += float(sum);
            }
        }
        float scale = 1.0f / float(factor * factor);
        for (int x = 0; x < width; ++x) grey.value[std::size_t(y) * std::size_t(width) + std::size_t(x)] = row[std::size_t(x)] * scale;
    }
    return grey;
}

// --- Finding the marks ----------------------------------------------------------------

struct Candidate {
    CapturePoint centre;             // working-image pixels
    std::array<CapturePoint, 4> corners; // clockwise on the screen
    double side;                     // sqrt of the area
};

double cross(CapturePoint o, CapturePoint a, CapturePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
double distance(CapturePoint a, CapturePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The component's quadrilateral if it is a solid, convex, near-square one.
std::optional<Candidate> squareCandidate(const std::vector<std::int32_t>& pixels, int width) {
    double sx = 0, sy = 0;
    for (std::int32_t index : pixels) sx += index % width + 0.5, sy += index / width + 0.5;
    CapturePoint centre{sx / double(pixels.size()), sy / double(pixels.size())};
    auto point = [&](std::int32_t index) { return CapturePoint{index % width + 0.5, index / width + 0.5}; };
    auto farthestFrom = [&](auto measure) {
        CapturePoint best = centre;
        double most = -1e300;
        for (std::int32_t index : pixels) {
            CapturePoint p = point(index);
            double m = measure(p);
            if (m > most) most = m, best = p;
        }
        return best;
    };
    CapturePoint a = farthestFrom([&](CapturePoint p) { return distance(p, centre); });
    CapturePoint c = farthestFrom([&](CapturePoint p) { return distance(p, a); });
    CapturePoint b = farthestFrom([&](CapturePoint p) { return cross(a, c, p); });
    CapturePoint d = farthestFrom([&](CapturePoint p) { return -cross(a, c, p); });
    // a, b, c, d go round; make them clockwise on the screen (y down).
    std::array<CapturePoint, 4> corners{a, b, c, d};
    if (cross(a, b, c) < 0) std::swap(corners[1], corners[3]);
    double area = 0, perimeter = 0;
    std::array<double, 4> sides{};
    for (int k = 0; k < 4; ++k) {
        CapturePoint p = corners[std::size_t(k)], q = corners[std::size_t((k + 1) % 4)];
        area += p.x * q.y - q.x * p.y;
        sides[std::size_t(k)] = distance(p, q);
        perimeter += sides[std::size_t(k)];
    }
    area = std::fabs(area) / 2;
    // The corners are pixel centres: the pixels' own area reaches half a pixel further.
    double pixelArea = area + perimeter / 2 + 1;
    double solidity = double(pixels.size()) / pixelArea;
    if (solidity < 0.82 || solidity > 1.18) return std::nullopt;
    // A steep view from close by sees a mark near the picture's edge at up to about 60
    // degrees: squashed to under half its width along a side, or along a diagonal.
    const double squashed = 2.2;
    auto [shortest, longest] = std::minmax_element(sides.begin(), sides.end());
    if (*shortest <= 0 || *longest / *shortest > squashed) return std::nullopt;
    double diagonal1 = distance(corners[0], corners[2]), diagonal2 = distance(corners[1], corners[3]);
    if (squashed * std::min(diagonal1, diagonal2) < std::max(diagonal1, diagonal2)) return std::nullopt;
    for (int k = 0; k < 4; ++k)
        if (cross(corners[std::size_t(k)], corners[std::size_t((k + 1) % 4)], corners[std::size_t((k + 2) % 4)]) <= 0)
            return std::nullopt;
    return Candidate{centre, corners, std::sqrt(double(pixels.size()))};
}

// Dark pixels: below half the paper's white around them. The white is the brightest in a
// window a few marks wide, so that uneven light and any desk leave the marks dark.
std::vector<std::uint8_t> darkPixels(const Grey& work) {
    int block = std::max(4, std::max(work.width, work.height) / 200);
    int columns = (work.width + block - 1) / block, rows = (work.height + block - 1) / block;
    std::vector<float> brightest(std::size_t(columns) * std::size_t(rows), 0.0f);
    for (int y = 0; y < work.height; ++y)
        for (int x = 0; x < work.width; ++x) {
            float& b = brightest[std::size_t(y / block) * std::size_t(columns) + std::size_t(x / block)];
            b = std::max(b, work.at(x, y));
        }
    // The brightest within five blocks each way: first across, then down.
    const int reach = 5;
    std::vector<float> across(brightest.size()), white(brightest.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            float m = 0;
            for (int k = std::max(0, c - reach); k <= std::min(columns - 1, c + reach); ++k)
                m = std::max(m, brightest[std::size_t(r) * std::size_t(columns) + std::size_t(k)]);
            across[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = m;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            float m = 0;
            for (int k = std::max(0, r - reach); k <= std::min(rows - 1, r + reach); ++k)
                m = std::max(m, across[std::size_t(k) * std::size_t(columns) + std::size_t(c)]);
            white[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = m;
        }
    std::vector<std::uint8_t> dark(std::size_t(work.width) * std::size_t(work.height), 0);
    for (int y = 0; y < work.height; ++y)
        for (int x = 0; x < work.width; ++x) {
            float w = white[std::size_t(y / block) * std::size_t(columns) + std::size_t(x / block)];
            float v = work.at(x, y);
            dark[std::size_t(y) * std::size_t(work.width) + std::size_t(x)] = w >= 60 && 2 * v < w && w - v > 40;
        }
    return dark;
}

// The dark components that look like marks (solid near-squares not touching the edge).
std::vector<Candidate> markCandidates(const Grey& work) {
    std::vector<std::uint8_t> dark = darkPixels(work);
    const int width = work.width, height = work.height;
    std::size_t largest = std::size_t(width) * std::size_t(height) / 20;
    std::vector<Candidate> found;
    std::vector<std::int32_t> stack, pixels;
    for (int start = 0; start < width * height; ++start) {
        if (dark[std::size_t(start)] != 1) continue;
        dark[std::size_t(start)] = 2;
        stack.assign(1, start);
        pixels.clear();
        bool touchesEdge = false;
        while (!stack.empty()) {
            std::int32_t index = stack.back();
            stack.pop_back();
            if (pixels.size() <= largest) pixels.push_back(index);
            int x = index % width, y = index / width;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) touchesEdge = true;
            auto visit = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
                std::int32_t next = ny * width + nx;
                if (dark[std::size_t(next)] != 1) return;
                dark[std::size_t(next)] = 2;
                stack.push_back(next);
            };
            visit(x - 1, y), visit(x + 1, y), visit(x, y - 1), visit(x, y + 1);
        }
        if (touchesEdge || pixels.size() < 20 || pixels.size() > largest) continue;
        if (auto candidate = squareCandidate(pixels, width)) found.push_back(*candidate);
    }
    // The largest first: a desk's grain makes many small ones.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.side > b.side; });
    if (found.size() > 120) found.resize(120);
    return found;
}

// The marks' layout, in mark sides: between the top two and between the right two.
constexpr double kAcrossInSides = (kChequeWidthMm + 2 * kMarkOffsetMm) / kMarkSideMm;
constexpr double kDownInSides = (kChequeHeightMm + 2 * kMarkOffsetMm) / kMarkSideMm;

// A tilt of 30 degrees from close by makes the near marks up to two and a half times
// the far ones' side; the corners' fit to the layout rejects squares of other sizes.
bool similarSize(const Candidate& a, const Candidate& b) {
    return std::max(a.side, b.side) < 3.0 * std::min(a.side, b.side);
}
// Whether the distance between two marks, in their sides, fits `expected` under the
// perspective of a tilt up to 30 degrees, seen from close by.
bool fitsDistance(const Candidate& a, const Candidate& b, double expected) {
    double inSides = distance(a.centre, b.centre) / ((a.side + b.side) / 2);
    return inSides > 0.6 * expected && inSides < 1.45 * expected;
}

std::array<SlipPoint, 4> markCorners(int mark) {
    SlipPoint c = kMarkCentres[mark];
    double h = kMarkSideMm / 2;
    return {SlipPoint{c.x - h, c.y - h}, SlipPoint{c.x + h, c.y - h}, SlipPoint{c.x + h, c.y + h},
            SlipPoint{c.x - h, c.y + h}};
}

// Each mark's detected corners in the order of its slip corners, as the homography of
// the centres places them.
std::array<std::array<CapturePoint, 4>, 4> cornersInSlipOrder(const std::array<const Candidate*, 4>& marks,
                                                              const Homography& centres) {
    std::array<std::array<CapturePoint, 4>, 4> ordered{};
    for (int m = 0; m < 4; ++m) {
        std::array<SlipPoint, 4> slip = markCorners(m);
        CapturePoint first = applyHomography(centres, slip[0].x, slip[0].y);
        int nearest = 0;
        for (int k = 1; k < 4; ++k)
            if (distance(marks[std::size_t(m)]->corners[std::size_t(k)], first) <
                distance(marks[std::size_t(m)]->corners[std::size_t(nearest)], first))
                nearest = k;
        for (int k = 0; k < 4; ++k)
            ordered[std::size_t(m)][std::size_t(k)] = marks[std::size_t(m)]->corners[std::size_t((nearest + k) % 4)];
    }
    return ordered;
}

// How far (mm on the slip) the corners of the worst fitting mark lie, on the average,
// from where the homography of the centres puts them: small for the four marks of a
// cheque. Four centres fit any homography, so only each mark's own corners can tell a
// square of the face, taken for a far mark, from a mark seen in steep perspective.
double cornersMisfitMm(const std::array<const Candidate*, 4>& marks, const Homography& centres) {
    auto inverse = invertHomography(centres);
    if (!inverse) return 1e300;
    auto ordered = cornersInSlipOrder(marks, centres);
    double worst = 0;
    for (int m = 0; m < 4; ++m) {
        std::array<SlipPoint, 4> slip = markCorners(m);
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            CapturePoint c = ordered[std::size_t(m)][std::size_t(k)];
            CapturePoint back = applyHomography(*inverse, c.x, c.y);
            sum += std::hypot(back.x - slip[std::size_t(k)].x, back.y - slip[std::size_t(k)].y);
        }
        worst = std::max(worst, sum / 4);
    }
    return worst;
}

std::optional<Homography> centresHomography(const std::array<const Candidate*, 4>& marks) {
    std::vector<SlipPoint> from(std::begin(kMarkCentres), std::end(kMarkCentres));
    std::vector<CapturePoint> to;
    for (const Candidate* mark : marks) to.push_back(mark->centre);
    return fitHomography(from, to);
}

// How much a QR code's texture the probe area below the bottom left mark shows under
// `h` (slip -> working image): the changes from dark to light along its rows.
int qrTexture(const Grey& work, const std::vector<std::uint8_t>& dark, const Homography& h) {
    const double step = kQrModuleMm / 2;
    int changes = 0;
    for (double y = kQrTopMm + 3.6; y < kQrTopMm + 16.5; y += step) {
        int previous = -1;
        for (double x = 3.5; x < 14.0; x += step) {
            CapturePoint p = applyHomography(h, x, y);
            if (p.x < 0 || p.y < 0 || p.x >= work.width || p.y >= work.height) return 0;
            int now = dark[std::size_t(int(p.y)) * std::size_t(work.width) + std::size_t(int(p.x))] != 0;
            if (previous >= 0 && now != previous) ++changes;
            previous = now;
        }
    }
    return changes;
}

// How far (mm) the worst fitting mark's corners may lie from the layout, on the average.
constexpr double kLargestMarksMisfitMm = 1.5;

struct MarkSet {
    std::array<const Candidate*, 4> marks; // clockwise from the slip's top left
    Homography centres;                    // slip -> working image
    double misfitMm;
};

// The four candidates that fit the marks' layout best, clockwise on the screen from any
// of them; or the three of a corner whose fourth would lie outside the picture.
struct LayoutSearch {
    std::optional<MarkSet> four;
    bool fourthOutside = false;
};

// Whether two marks of one side of the cheque are seen, its other two lying beyond the
// picture's edge: a capture with a third or more of the cheque cut off.
bool pairLeavingPicture(const std::vector<Candidate>& found, int width, int height) {
    auto outside = [&](CapturePoint p, double margin) {
        return p.x < margin || p.y < margin || p.x > width - margin || p.y > height - margin;
    };
    // Marks are by far the largest squares of a cheque: a QR code's finder is half their side.
    auto dominate = [&](std::size_t a, std::size_t b) {
        double smaller = std::min(found[a].side, found[b].side);
        for (std::size_t k = 0; k < found.size(); ++k)
            if (k != a && k != b && found[k].side * 1.8 > smaller) return false;
        return true;
    };
    for (std::size_t a = 0; a < found.size(); ++a)
        for (std::size_t b = a + 1; b < found.size(); ++b) {
            if (!similarSize(found[a], found[b]) || !dominate(a, b)) continue;
            for (auto [along, across] : {std::pair{kAcrossInSides, kDownInSides}, std::pair{kDownInSides, kAcrossInSides}}) {
                if (!fitsDistance(found[a], found[b], along)) continue;
                // The other side's marks, either way across.
                double side = (found[a].side + found[b].side) / 2;
                CapturePoint d{found[b].centre.x - found[a].centre.x, found[b].centre.y - found[a].centre.y};
                double length = std::hypot(d.x, d.y);
                CapturePoint normal{-d.y / length * across * side, d.x / length * across * side};
                for (double way : {1.0, -1.0}) {
                    CapturePoint p{found[a].centre.x + way * normal.x, found[a].centre.y + way * normal.y};
                    CapturePoint q{found[b].centre.x + way * normal.x, found[b].centre.y + way * normal.y};
                    if (outside(p, side) && outside(q, side)) return true;
                }
            }
        }
    return false;
}

LayoutSearch searchLayout(const std::vector<Candidate>& found, int width, int height) {
    LayoutSearch result;
    const std::size_t n = found.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            if (b == a || !similarSize(found[a], found[b]) || !fitsDistance(found[a], found[b], kAcrossInSides)) continue;
            for (std::size_t c = 0; c < n; ++c) {
                if (c == a || c == b || !similarSize(found[b], found[c]) ||
                    !fitsDistance(found[b], found[c], kDownInSides) ||
                    cross(found[a].centre, found[b].centre, found[c].centre) <= 0)
                    continue;
                CapturePoint predicted{found[a].centre.x + found[c].centre.x - found[b].centre.x,
                                       found[a].centre.y + found[c].centre.y - found[b].centre.y};
                // The parallelogram's fourth corner: a steep, close view makes the far
                // side shorter, moving the fourth mark by up to a tenth of the long side.
                double tolerance = 0.35 * distance(found[b].centre, found[c].centre) +
                                   0.12 * distance(found[a].centre, found[b].centre);
                // Every candidate near there is tried: under a steep view the nearest may be
                // a square of the face while the mark lies further off.
                bool fourthFits = false;
                for (std::size_t d = 0; d < n; ++d) {
                    if (d == a || d == b || d == c || !similarSize(found[a], found[d]) ||
                        distance(found[d].centre, predicted) >= tolerance)
                        continue;
                    std::array<const Candidate*, 4> marks{&found[a], &found[b], &found[c], &found[d]};
                    auto h = centresHomography(marks);
                    if (!h) continue;
                    double misfit = cornersMisfitMm(marks, *h);
                    fourthFits = fourthFits || misfit <= kLargestMarksMisfitMm;
                    if (!result.four || misfit < result.four->misfitMm) result.four = MarkSet{marks, *h, misfit};
                }
                if (!fourthFits) {
                    double margin = found[a].side;
                    if (predicted.x < margin || predicted.y < margin || predicted.x > width - margin ||
                        predicted.y > height - margin)
                        result.fourthOutside = true;
                }
            }
        }
    if (result.four && result.four->misfitMm > kLargestMarksMisfitMm) result.four.reset();
    return result;
}

// --- Sub-pixel mark corners -----------------------------------------------------------

// Where the edge lies along a profile across it, from inside the mark (dark) outward:
// the dark part's length read from the profile's area, which blur and noise leave in place.
std::optional<double> edgeAlong(const BrightestOfCapture& grey, CapturePoint from, CapturePoint normal, double reach) {
    const int steps = 24;
    double ds = 2 * reach / steps;
    std::vector<double> profile(steps + 1);
    for (int k = 0; k <= steps; ++k) {
        double s = -reach + k * ds;
        profile[std::size_t(k)] = grey.sample(from.x + s * normal.x, from.y + s * normal.y);
    }
    double inside = 0, outside = 0;
    int quarter = steps / 4;
    for (int k = 0; k < quarter; ++k) inside += profile[std::size_t(k)], outside += profile[std::size_t(steps - k)];
    inside /= quarter;
    outside /= quarter;
    if (outside - inside < 30) return std::nullopt;
    double darkLength = 0;
    for (int k = quarter; k < steps - quarter; ++k) {
        double middle = (profile[std::size_t(k)] + profile[std::size_t(k + 1)]) / 2;
        darkLength += (outside - middle) / (outside - inside) * ds;
    }
    return -reach + quarter * ds + darkLength;
}

// The mark's corners moved onto the intersections of lines fitted to its edges.
std::optional<std::array<CapturePoint, 4>> refineCorners(const BrightestOfCapture& grey, std::array<CapturePoint, 4> corners) {
    for (int pass = 0; pass < 2; ++pass) {
        CapturePoint centre{0, 0};
        for (CapturePoint c : corners) centre.x += c.x / 4, centre.y += c.y / 4;
        struct Line {
            CapturePoint point, direction;
        };
        std::array<Line, 4> lines{};
        for (int k = 0; k < 4; ++k) {
            CapturePoint p = corners[std::size_t(k)], q = corners[std::size_t((k + 1) % 4)];
            double length = distance(p, q);
            if (length < 3) return std::nullopt;
            CapturePoint along{(q.x - p.x) / length, (q.y - p.y) / length};
            CapturePoint normal{along.y, -along.x};
            CapturePoint middle{(p.x + q.x) / 2, (p.y + q.y) / 2};
            if (normal.x * (middle.x - centre.x) + normal.y * (middle.y - centre.y) < 0)
                normal = {-normal.x, -normal.y};
            double reach = std::max(3.0, 0.3 * length);
            std::vector<CapturePoint> edge;
            for (int t = 0; t < 10; ++t) {
                double f = 0.2 + 0.6 * t / 9;
                CapturePoint at{p.x + f * (q.x - p.x), p.y + f * (q.y - p.y)};
                if (auto s = edgeAlong(grey, at, normal, reach)) edge.push_back({at.x + *s * normal.x, at.y + *s * normal.y});
            }
            if (edge.size() < 5) return std::nullopt;
            // The line through the edge points, along the edge's known direction refined
            // by their spread.
            CapturePoint mean{0, 0};
            for (CapturePoint e : edge) mean.x += e.x / double(edge.size()), mean.y += e.y / double(edge.size());
            double sxx = 0, sxy = 0, syy = 0;
            for (CapturePoint e : edge) {
                sxx += (e.x - mean.x) * (e.x - mean.x);
                sxy += (e.x - mean.x) * (e.y - mean.y);
                syy += (e.y - mean.y) * (e.y - mean.y);
            }
            double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
            lines[std::size_t(k)] = {mean, {std::cos(angle), std::sin(angle)}};
        }
        for (int k = 0; k < 4; ++k) {
            const Line& first = lines[std::size_t((k + 3) % 4)];
            const Line& second = lines[std::size_t(k)];
            double det = first.direction.x * second.direction.y - first.direction.y * second.direction.x;
            if (std::fabs(det) < 0.2) return std::nullopt;
            double t = ((second.point.x - first.point.x) * second.direction.y -
                        (second.point.y - first.point.y) * second.direction.x) / det;
            corners[std::size_t(k)] = {first.point.x + t * first.direction.x, first.point.y + t * first.direction.y};
        }
    }
    return corners;
}

// --- The displacement grid ------------------------------------------------------------

// The grid cell and the weights of its four nodes for a slip point.
struct NodeWeights {
    std::array<int, 4> node;
    std::array<double, 4> weight;
};
// The grid cell along one axis, and the place within it.
struct AxisPlace {
    int cell;
    double fraction;
};
AxisPlace axisPlace(double mm, double firstNodeMm, int nodes) {
    double g = std::clamp((mm - firstNodeMm) / kMeshStepMm, 0.0, double(nodes - 1));
    int cell = std::min(int(g), nodes - 2);
    return {cell, g - cell};
}
AxisPlace columnPlace(double x) { return axisPlace(x, kMeshLeftMm, kMeshColumns); }
AxisPlace rowPlace(double y) { return axisPlace(y, kMeshTopMm, kMeshRows); }
NodeWeights nodeWeights(AxisPlace column, AxisPlace row) {
    const double fx = column.fraction, fy = row.fraction;
    int first = row.cell * kMeshColumns + column.cell;
    return {{first, first + 1, first + kMeshColumns, first + kMeshColumns + 1},
            {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy}};
}
NodeWeights nodeWeights(SlipPoint p) { return nodeWeights(columnPlace(p.x), rowPlace(p.y)); }
constexpr int kMeshNodes = kMeshColumns * kMeshRows;
SlipPoint nodePoint(int node) {
    return {kMeshLeftMm + (node % kMeshColumns) * kMeshStepMm, kMeshTopMm + (node / kMeshColumns) * kMeshStepMm};
}

// `p` displaced by the grid, whose weights there are `w`.
SlipPoint displaced(const CaptureGeometry& g, SlipPoint p, const NodeWeights& w) {
    if (g.displacement.size() != std::size_t(2 * kMeshNodes)) return p;
    for (int k = 0; k < 4; ++k) {
        p.x += w.weight[std::size_t(k)] * g.displacement[std::size_t(2 * w.node[std::size_t(k)])];
        p.y += w.weight[std::size_t(k)] * g.displacement[std::size_t(2 * w.node[std::size_t(k)] + 1)];
    }
    return p;
}
SlipPoint displaced(const CaptureGeometry& g, SlipPoint p) { return displaced(g, p, nodeWeights(p)); }

// The lens's radial distortion of a point where the homography puts it.
CapturePoint distortedByLens(const CaptureGeometry& g, CapturePoint q) {
    if (g.lensRadius <= 0) return q;
    double dx = q.x - g.lensCentre.x, dy = q.y - g.lensCentre.y;
    double factor = 1 + g.lensDistortion * (dx * dx + dy * dy) / (g.lensRadius * g.lensRadius);
    return {g.lensCentre.x + dx * factor, g.lensCentre.y + dy * factor};
}

// The shift on the slip at `p` that a unit more lens distortion makes: its move in the
// capture brought back through the map's local scale.
SlipPoint lensShift(const CaptureGeometry& g, SlipPoint p) {
    if (g.lensRadius <= 0) return {0, 0};
    SlipPoint moved = displaced(g, p);
    CapturePoint q = applyHomography(g.slipToCapture, moved.x, moved.y);
    double dx = q.x - g.lensCentre.x, dy = q.y - g.lensCentre.y, r2 = (dx * dx + dy * dy) / (g.lensRadius * g.lensRadius);
    const double d = 0.01;
    CapturePoint o = g.toCapture(p), across = g.toCapture({p.x + d, p.y}), down = g.toCapture({p.x, p.y + d});
    double ax = (across.x - o.x) / d, ay = (across.y - o.y) / d, bx = (down.x - o.x) / d, by = (down.y - o.y) / d;
    double det = ax * by - bx * ay;
    if (std::fabs(det) < 1e-12) return {0, 0};
    double ux = dx * r2, uy = dy * r2;
    return {(by * ux - bx * uy) / det, (ax * uy - ay * ux) / det};
}

// --- Refinement on the face -----------------------------------------------------------

constexpr float kPaperWhite = 3 * 255.0f;

// The printed slip's brightness (sum of channels) at a point, as the redraw has it.
struct PrintedSlip {
    const Framebuffer& redraw;
    std::array<float, kAttributeCount> level;
    PrintedSlip(const Framebuffer& r, const Palette& palette) : redraw(r) {
        for (int a = 0; a < kAttributeCount; ++a)
            level[std::size_t(a)] = float(eightBitLevel(palette[std::size_t(a)].red) +
                                          eightBitLevel(palette[std::size_t(a)].green) +
                                          eightBitLevel(palette[std::size_t(a)].blue));
    }
    float at(double x, double y) const {
        if (x >= 0 && y >= 0 && x < kChequeWidthMm && y < kChequeHeightMm) {
            int column = std::min(int(x / kMillimetresPerPicturePixel), kChequeWidthPixels - 1);
            int row = std::min(int(y / kMillimetresPerPicturePixel), kChequeHeightPixels - 1);
            return level[redraw[std::size_t(kChequeArea.top + row) * kScreenWidth + std::size_t(kChequeArea.left + column)]];
        }
        for (SlipPoint c : kMarkCentres)
            if (std::fabs(x - c.x) < kMarkSideMm / 2 && std::fabs(y - c.y) < kMarkSideMm / 2) return 0;
        return kPaperWhite;
    }
};

// A patch's match: the shift (mm) that brings the capture onto the redraw at `at`, and how
// firmly each direction is known (a 2 x 2 weight, 1 along the firmest).
struct Match {
    SlipPoint at, shift;
    double wxx, wxy, wyy;
    SlipPoint lens; // the shift a unit more lens distortion would make here
};

struct PatchLevel {
    double step;   // mm between samples
    int size;      // samples across a patch
    int reach;     // samples searched each way
};

// The shift of one patch by normalised cross-correlation over a window of shifts, to a
// fraction of a sample by parabolas through the peak's neighbours.
std::optional<Match> matchPatch(const Grey& grey, double greyFactor, CapturePoint greyOrigin,
                                const CaptureGeometry& geometry, const PrintedSlip& slip, SlipPoint centre,
                                const PatchLevel& level) {
    const int n = level.size, r = level.reach, m = n + 2 * r;
    const double h = level.step;
    // The samples' cells on the picture pixels' grid (the step divides a picture pixel),
    // so that each lies inside one picture pixel and the redraw gives it exactly.
    const double left = std::round(centre.x / h - n / 2.0) * h, top = std::round(centre.y / h - n / 2.0) * h;
    centre = {left + n / 2.0 * h, top + n / 2.0 * h};
    std::vector<float> templ(std::size_t(n) * std::size_t(n));
    double mean = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float v = slip.at(left + (i + 0.5) * h, top + (j + 0.5) * h);
            templ[std::size_t(j * n + i)] = v;
            mean += v;
        }
    mean /= double(n) * n;
    double variance = 0, gxx = 0, gxy = 0, gyy = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float& v = templ[std::size_t(j * n + i)];
            v = float(v - mean);
            variance += double(v) * v;
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            double dx = templ[std::size_t(j * n + i + 1)] - templ[std::size_t(j * n + i)];
            double dy = templ[std::size_t((j + 1) * n + i)] - templ[std::size_t(j * n + i)];
            gxx += dx * dx, gxy += dx * dy, gyy += dy * dy;
        }
    // A flat patch says nothing: the ground with no letter, rule or pattern on it.
    if (variance < double(n) * n * 15.0 * 15.0) return std::nullopt;
    // The capture's samples over the patch and the search's margin, through the geometry.
    // The map is smooth over a patch: computed every few samples, bilinear between.
    const int every = 4, anchors = (m - 1) / every + 2;
    std::vector<CapturePoint> anchor(std::size_t(anchors) * std::size_t(anchors));
    for (int j = 0; j < anchors; ++j)
        for (int i = 0; i < anchors; ++i) {
            CapturePoint c = geometry.toCapture({left + (i * every - r + 0.5) * h, top + (j * every - r + 0.5) * h});
            anchor[std::size_t(j * anchors + i)] = {(c.x - greyOrigin.x) / greyFactor, (c.y - greyOrigin.y) / greyFactor};
        }
    std::vector<double> seen(std::size_t(m) * std::size_t(m));
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
            int ai = i / every, aj = j / every;
            double fx = double(i % every) / every, fy = double(j % every) / every;
            auto corner = [&](int di, int dj) { return anchor[std::size_t((aj + dj) * anchors + ai + di)]; };
            CapturePoint a = corner(0, 0), b = corner(1, 0), c = corner(0, 1), d = corner(1, 1);
            double x = (a.x * (1 - fx) + b.x * fx) * (1 - fy) + (c.x * (1 - fx) + d.x * fx) * fy;
            double y = (a.y * (1 - fx) + b.y * fx) * (1 - fy) + (c.y * (1 - fx) + d.y * fx) * fy;
            seen[std::size_t(j * m + i)] = grey.sample(x, y);
        }
    const int shifts = 2 * r + 1;
    std::vector<double> score(std::size_t(shifts) * std::size_t(shifts), -2.0);
    int best = -1;
    // A row of shifts at a time, each shift's sums over the patch in the same order.
    const std::size_t perRow = static_cast<std::size_t>(shifts);
    std::vector<double> sum(perRow), sumSquares(perRow), product(perRow);
    for (int sy = 0; sy < shifts; ++sy) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(sumSquares.begin(), sumSquares.end(), 0.0);
        std::fill(product.begin(), product.end(), 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double* row = &seen[std::size_t((j + sy) * m + i)];
                const float t = templ[std::size_t(j * n + i)];
                for (int sx = 0; sx < shifts; ++sx) {
                    double s = row[sx];
                    sum[std::size_t(sx)] += s, sumSquares[std::size_t(sx)] += s * s, product[std::size_t(sx)] += s * t;
                }
            }
        for (int sx = 0; sx < shifts; ++sx) {
            double count = double(n) * n;
            double seenVariance = sumSquares[std::size_t(sx)] - sum[std::size_t(sx)] * sum[std::size_t(sx)] / count;
            if (seenVariance <= 1e-6) continue;
            double ncc = product[std::size_t(sx)] / std::sqrt(seenVariance * variance);
            score[std::size_t(sy * shifts + sx)] = ncc;
            if (best < 0 || ncc > score[std::size_t(best)]) best = sy * shifts + sx;
        }
    }
    if (best < 0 || score[std::size_t(best)] < 0.6) return std::nullopt;
    int bx = best % shifts, by = best / shifts;
    if (bx == 0 || by == 0 || bx == shifts - 1 || by == shifts - 1) return std::nullopt;
    auto vertex = [](double before, double at, double after) {
        double curvature = before - 2 * at + after;
        return curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
    };
    double fx = vertex(score[std::size_t(by * shifts + bx - 1)], score[std::size_t(best)], score[std::size_t(by * shifts + bx + 1)]);
    double fy = vertex(score[std::size_t((by - 1) * shifts + bx)], score[std::size_t(best)], score[std::size_t((by + 1) * shifts + bx)]);
    // The weight: the template's gradients, scaled so that the firmest direction has 1;
    // a direction with under a tenth of that is not known at all (along a rule).
    double trace = gxx + gyy, det = gxx * gyy - gxy * gxy;
    double largest = trace / 2 + std::sqrt(std::max(0.0, trace * trace / 4 - det));
    if (largest <= 0) return std::nullopt;
    double smallest = trace - largest;
    Match match{centre, {(bx - r + fx) * h, (by - r + fy) * h}, gxx / largest, gxy / largest, gyy / largest,
                lensShift(geometry, centre)};
    if (smallest < 0.1 * largest) {
        // Keep only the firm direction: the outer product of its unit vector.
        double ex = gxy, ey = largest - gxx;
        if (std::fabs(ex) + std::fabs(ey) < 1e-12) ex = largest - gyy, ey = gxy;
        double norm = std::hypot(ex, ey);
        if (norm <= 0) ex = 1, ey = 0, norm = 1;
        ex /= norm, ey /= norm;
        match.wxx = ex * ex, match.wxy = ex * ey, match.wyy = ey * ey;
    }
    return match;
}

// A change to the map: to the displacement grid, and to the lens's distortion.
struct MapChange {
    std::vector<double> grid;
    double lens = 0;
};

// The change to the displacement grid `now` and to the lens that best explains the
// matches, smooth where they say little: weighted least squares with a penalty on the
// changed grid's second differences (an affine displacement costs nothing). The lens takes
// up the curvature a camera's lens gives every capture, which the penalty would resist.
std::optional<MapChange> fitDisplacement(const std::vector<Match>& matches, const std::vector<double>& now) {
    const int unknowns = 2 * kMeshNodes;
    std::vector<double> a(std::size_t(unknowns) * std::size_t(unknowns), 0.0), b(std::size_t(unknowns), 0.0);
    // The lens's unknown borders the banded system: its column, its own term, its side.
    std::vector<double> lensColumn(std::size_t(unknowns), 0.0);
    double lensLens = 0, lensSide = 0;
    auto at = [&](int row, int column) -> double& { return a[std::size_t(row) * std::size_t(unknowns) + std::size_t(column)]; };
    for (const Match& match : matches) {
        NodeWeights w = nodeWeights(match.at);
        double weight[2][2] = {{match.wxx, match.wxy}, {match.wxy, match.wyy}};
        double shift[2] = {match.shift.x, match.shift.y};
        double lens[2] = {match.lens.x, match.lens.y};
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 4; ++l)
                for (int p = 0; p < 2; ++p)
                    for (int q = 0; q < 2; ++q)
                        at(2 * w.node[std::size_t(k)] + p, 2 * w.node[std::size_t(l)] + q) +=
                            w.weight[std::size_t(k)] * w.weight[std::size_t(l)] * weight[p][q];
        for (int k = 0; k < 4; ++k)
            for (int p = 0; p < 2; ++p)
                for (int q = 0; q < 2; ++q) {
                    b[std::size_t(2 * w.node[std::size_t(k)] + p)] += w.weight[std::size_t(k)] * weight[p][q] * shift[q];
                    lensColumn[std::size_t(2 * w.node[std::size_t(k)] + p)] += w.weight[std::size_t(k)] * weight[p][q] * lens[q];
                }
        for (int p = 0; p < 2; ++p)
            for (int q = 0; q < 2; ++q) {
                lensLens += lens[p] * weight[p][q] * lens[q];
                lensSide += lens[p] * weight[p][q] * shift[q];
            }
    }
    // The penalty is on the grid's curvature in mm; a strong one leaves the grid little to
    // follow but the face's flatness, not each patch's noise.
    const double smoothness = 100, anchor = 1e-6;
    // One penalty term: smoothness * (sum of factor * (now + change) over the nodes)^2.
    auto penalise = [&](std::initializer_list<int> nodeList, std::initializer_list<double> factorList) {
        std::vector<int> nodes(nodeList);
        std::vector<double> factors(factorList);
        for (int p = 0; p < 2; ++p) {
            double current = 0;
            for (std::size_t k = 0; k < nodes.size(); ++k) current += factors[k] * now[std::size_t(2 * nodes[k] + p)];
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                for (std::size_t l = 0; l < nodes.size(); ++l)
                    at(2 * nodes[k] + p, 2 * nodes[l] + p) += smoothness * factors[k] * factors[l];
                b[std::size_t(2 * nodes[k] + p)] -= smoothness * factors[k] * current;
            }
        }
    };
    for (int y = 0; y < kMeshRows; ++y)
        for (int x = 0; x < kMeshColumns; ++x) {
            int node = y * kMeshColumns + x;
            if (x + 2 < kMeshColumns) penalise({node, node + 1, node + 2}, {1, -2, 1});
            if (y + 2 < kMeshRows) penalise({node, node + kMeshColumns, node + 2 * kMeshColumns}, {1, -2, 1});
            // The twist of a cell.
            if (x + 1 < kMeshColumns && y + 1 < kMeshRows)
                penalise({node, node + 1, node + kMeshColumns, node + kMeshColumns + 1}, {1, -1, -1, 1});
        }
    for (int k = 0; k < unknowns; ++k) at(k, k) += anchor;
    // Unknowns couple with those up to two grid rows on. The lens by elimination:
    // grid = b' - lens * column', where ' is the banded system's solution.
    std::vector<double> column = lensColumn;
    if (!solveLinear(a, {&b, &column}, unknowns, 2 * (2 * kMeshColumns + 1) + 1)) return std::nullopt;
    MapChange change;
    double reduced = lensLens + anchor, reducedSide = lensSide;
    for (int k = 0; k < unknowns; ++k) {
        reduced -= lensColumn[std::size_t(k)] * column[std::size_t(k)];
        reducedSide -= lensColumn[std::size_t(k)] * b[std::size_t(k)];
    }
    if (lensLens > 0 && reduced > 1e-9 * lensLens) change.lens = reducedSide / reduced;
    for (int k = 0; k < unknowns; ++k) b[std::size_t(k)] -= change.lens * column[std::size_t(k)];
    change.grid = std::move(b);
    return change;
}

// How far a match lies from what a change explains, along its firm directions.
double misfitMm(const Match& match, const MapChange& change) {
    CaptureGeometry fitted;
    fitted.displacement = change.grid;
    SlipPoint explained = displaced(fitted, match.at);
    double rx = match.shift.x - (explained.x - match.at.x) - change.lens * match.lens.x;
    double ry = match.shift.y - (explained.y - match.at.y) - change.lens * match.lens.y;
    double weighted = match.wxx * rx * rx + 2 * match.wxy * rx * ry + match.wyy * ry * ry;
    return std::sqrt(weighted / ((match.wxx + match.wyy) / 2));
}

struct DisplacementFit {
    MapChange change;
    double residualMm; // root mean square of the kept matches' misfits
};

// The fit, refitted without the matches that lie far from it: a patch matched on the
// wrong letter must not bend the map.
std::optional<DisplacementFit> fitRobustly(std::vector<Match> matches, const std::vector<double>& now) {
    for (int round = 0;; ++round) {
        auto change = fitDisplacement(matches, now);
        if (!change) return std::nullopt;
        std::vector<double> misfits;
        double sum = 0;
        for (const Match& match : matches) {
            misfits.push_back(misfitMm(match, *change));
            sum += misfits.back() * misfits.back();
        }
        double rms = std::sqrt(sum / double(matches.size()));
        if (round == 3) return DisplacementFit{*change, rms};
        double limit = std::max(3 * rms, 0.02);
        std::vector<Match> kept;
        for (std::size_t k = 0; k < matches.size(); ++k)
            if (misfits[k] <= limit) kept.push_back(matches[k]);
        if (kept.size() == matches.size()) return DisplacementFit{*change, rms};
        if (kept.size() < 20) return std::nullopt;
        matches = std::move(kept);
    }
}

// The same map with the grid's large-scale part taken into the homography, so that the
// map also holds beyond the grid (at the marks, at the QR code).
CaptureGeometry absorbIntoHomography(const CaptureGeometry& g) {
    std::vector<SlipPoint> from;
    std::vector<CapturePoint> to;
    for (int node = 0; node < kMeshNodes; ++node) {
        from.push_back(nodePoint(node));
        SlipPoint moved = displaced(g, nodePoint(node));
        to.push_back(applyHomography(g.slipToCapture, moved.x, moved.y));
    }
    auto h = fitHomography(from, to);
    if (!h) return g;
    auto inverse = invertHomography(*h);
    if (!inverse) return g;
    CaptureGeometry result = g;
    result.slipToCapture = *h;
    for (int node = 0; node < kMeshNodes; ++node) {
        CapturePoint back = applyHomography(*inverse, to[std::size_t(node)].x, to[std::size_t(node)].y);
        result.displacement[std::size_t(2 * node)] = back.x - from[std::size_t(node)].x;
        result.displacement[std::size_t(2 * node + 1)] = back.y - from[std::size_t(node)].y;
    }
    return result;
}

// Where the map takes `p`, whose grid weights are `w`.
CapturePoint mapped(const CaptureGeometry& g, SlipPoint p, const NodeWeights& w) {
    SlipPoint moved = displaced(g, p, w);
    return distortedByLens(g, applyHomography(g.slipToCapture, moved.x, moved.y));
}

bool insideCapture(const RgbImage& capture, CapturePoint p) {
    return p.x >= 0 && p.y >= 0 && p.x <= capture.width && p.y <= capture.height;
}

} // namespace

// --- Public -----------------------------------------------------------------------------

CapturePoint applyHomography(const Homography& h, double x, double y) {
    double w = h[6] * x + h[7] * y + h[8];
    if (w == 0) w = 1e-300;
    return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

std::optional<Homography> invertHomography(const Homography& h) {
    Homography inverse{h[4] * h[8] - h[5] * h[7], h[2] * h[7] - h[1] * h[8], h[1] * h[5] - h[2] * h[4],
                       h[5] * h[6] - h[3] * h[8], h[0] * h[8] - h[2] * h[6], h[2] * h[3] - h[0] * h[5],
                       h[3] * h[7] - h[4] * h[6], h[1] * h[6] - h[0] * h[7], h[0] * h[4] - h[1] * h[3]};
    double det = h[0] * inverse[0] + h[1] * inverse[3] + h[2] * inverse[6];
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) return std::nullopt;
    for (double& v : inverse) v /= det;
    return inverse;
}

std::optional<Homography> fitHomography(const std::vector<SlipPoint>& from, const std::vector<CapturePoint>& to) {
    if (from.size() < 4 || from.size() != to.size()) return std::nullopt;
    Homography normaliseFrom = normalisingTransform(from), normaliseTo = normalisingTransform(to);
    std::vector<double> a(64, 0.0), b(8, 0.0);
    for (std::size_t k = 0; k < from.size(); ++k) {
        CapturePoint p = applyHomography(normaliseFrom, from[k].x, from[k].y);
        CapturePoint q = applyHomography(normaliseTo, to[k].x, to[k].y);
        double rows[2][9] = {{p.x, p.y, 1, 0, 0, 0, -p.x * q.x, -p.y * q.x, q.x},
                             {0, 0, 0, p.x, p.y, 1, -p.x * q.y, -p.y * q.y, q.y}};
        for (auto& row : rows)
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) a[std::size_t(i * 8 + j)] += row[i] * row[j];
                b[std::size_t(i)] += row[i] * row[8];
            }
    }
    if (!solveLinear(a, {&b}, 8, 8)) return std::nullopt;
    Homography normalised{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], 1};
    auto denormalise = invertHomography(normaliseTo);
    if (!denormalise) return std::nullopt;
    Homography h = multiply(*denormalise, multiply(normalised, normaliseFrom));
    for (double v : h)
        if (!std::isfinite(v)) return std::nullopt;
    return h;
}

CapturePoint CaptureGeometry::toCapture(SlipPoint point) const { return mapped(*this, point, nodeWeights(point)); }

double CaptureGeometry::capturePixelsPerPicturePixel() const {
    const double d = kMillimetresPerPicturePixel;
    double smallest = 1e300;
    for (SlipPoint corner : {SlipPoint{0, 0}, SlipPoint{kChequeWidthMm, 0}, SlipPoint{kChequeWidthMm, kChequeHeightMm},
                             SlipPoint{0, kChequeHeightMm}}) {
        CapturePoint o = toCapture(corner), x = toCapture({corner.x + d, corner.y}), y = toCapture({corner.x, corner.y + d});
        double area = std::fabs((x.x - o.x) * (y.y - o.y) - (x.y - o.y) * (y.x - o.x));
        smallest = std::min(smallest, std::sqrt(area));
    }
    return smallest;
}

std::variant<CaptureGeometry, std::string> findSlip(const RgbImage& capture) {
    const std::string none = "no cheque found";
    if (!wellFormed(capture)) return none;
    // The marks are found on a copy of at most about two megapixels.
    double pixels = double(capture.width) * capture.height;
    int factor = std::max(1, int(std::ceil(std::sqrt(pixels / 2.0e6))));
    int width = capture.width / factor, height = capture.height / factor;
    if (width < 16 || height < 16) return none;
    Grey work = reduce(capture, 0, 0, width, height, factor, brightestChannel);
    std::vector<Candidate> found = markCandidates(work);
    LayoutSearch layout = searchLayout(found, width, height);
    // No cheque, unless some of its marks are seen and the others would lie beyond the edge.
    auto notFound = [&]() -> std::string {
        return layout.fourthOutside || pairLeavingPicture(found, width, height) ? "part of the cheque is outside the picture"
                                                                               : none;
    };
    if (!layout.four) return notFound();
    MarkSet marks = *layout.four;

    // Which way up: the QR code lies below the bottom left mark. The other reading of the
    // same four marks turns the slip half a turn.
    MarkSet turned = marks;
    turned.marks = {marks.marks[2], marks.marks[3], marks.marks[0], marks.marks[1]};
    if (auto h = centresHomography(turned.marks)) {
        turned.centres = *h;
        std::vector<std::uint8_t> dark = darkPixels(work);
        if (qrTexture(work, dark, turned.centres) > qrTexture(work, dark, marks.centres)) marks = turned;
    }

    // The corners to a fraction of a pixel, on the capture itself.
    BrightestOfCapture full{capture};
    auto ordered = cornersInSlipOrder(marks.marks, marks.centres);
    std::vector<SlipPoint> from;
    std::vector<CapturePoint> to;
    for (int m = 0; m < 4; ++m) {
        std::array<CapturePoint, 4> corners{};
        for (int k = 0; k < 4; ++k) {
            // Working pixels to capture pixels; corners at pixel centres lie half a pixel in.
            CapturePoint c = ordered[std::size_t(m)][std::size_t(k)];
            corners[std::size_t(k)] = {c.x * factor, c.y * factor};
        }
        auto refined = refineCorners(full, corners);
        if (!refined) return pairLeavingPicture(found, width, height) ? "part of the cheque is outside the picture" : none;
        std::array<SlipPoint, 4> slip = markCorners(m);
        for (int k = 0; k < 4; ++k) {
            if (!insideCapture(capture, (*refined)[std::size_t(k)])) return "part of the cheque is outside the picture";
            from.push_back(slip[std::size_t(k)]);
            to.push_back((*refined)[std::size_t(k)]);
        }
    }
    auto h = fitHomography(from, to);
    if (!h) return none;
    CaptureGeometry geometry;
    geometry.slipToCapture = *h;
    geometry.lensCentre = {capture.width / 2.0, capture.height / 2.0};
    geometry.lensRadius = std::hypot(capture.width / 2.0, capture.height / 2.0);
    for (SlipPoint corner : {SlipPoint{0, 0}, SlipPoint{kChequeWidthMm, 0}, SlipPoint{kChequeWidthMm, kChequeHeightMm},
                             SlipPoint{0, kChequeHeightMm}})
        if (!insideCapture(capture, geometry.toCapture(corner))) return "part of the cheque is outside the picture";
    double scale = geometry.capturePixelsPerPicturePixel();
    if (scale < kFewestCapturePixelsPerPicturePixel) {
        // Four small squares of the face in the marks' layout, beside two marks of a cut cheque.
        if (pairLeavingPicture(found, width, height)) return "part of the cheque is outside the picture";
        char line[160];
        std::snprintf(line, sizeof line, "too small: under %.1f capture pixels a picture pixel (this capture has %.1f)",
                      kFewestCapturePixelsPerPicturePixel, scale);
        return std::string(line);
    }
    return geometry;
}

CaptureGeometry refineOnCheque(const RgbImage& capture, const CaptureGeometry& coarse, const Framebuffer& redraw,
                               const Palette& palette) {
    if (!wellFormed(capture)) return coarse;
    CaptureGeometry geometry = coarse;
    if (geometry.displacement.size() != std::size_t(2 * kMeshNodes)) geometry.displacement.assign(std::size_t(2 * kMeshNodes), 0.0);
    PrintedSlip slip(redraw, palette);

    // The capture's brightness over the slip, reduced to the nearest whole number of its
    // pixels to 0.1 mm, the patches' finest step: a finer grey, sampled that coarsely,
    // would alias a halftone screen that a sharp capture resolves (a 400 dpi scan of a
    // 124-lpi print) into a drift of the map.
    double pixelsPerMm = geometry.capturePixelsPerPicturePixel() / kMillimetresPerPicturePixel;
    int factor = std::max(1, int(std::lround(pixelsPerMm * 0.1)));
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (SlipPoint corner : {SlipPoint{-6, -6}, SlipPoint{kChequeWidthMm + 6, -6},
                             SlipPoint{kChequeWidthMm + 6, kChequeHeightMm + 6}, SlipPoint{-6, kChequeHeightMm + 6}}) {
        CapturePoint c = geometry.toCapture(corner);
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    int left = std::clamp(int(x0), 0, capture.width - 1), top = std::clamp(int(y0), 0, capture.height - 1);
    int width = std::clamp(int(x1) + 1, left + 1, capture.width) - left;
    int height = std::clamp(int(y1) + 1, top + 1, capture.height) - top;
    if (width / factor < 2 || height / factor < 2) return coarse;
    Grey grey = reduce(capture, left, top, width / factor, height / factor, factor,
                       [](const std::uint8_t* p) { return int(p[0]) + p[1] + p[2]; });
    CapturePoint origin{double(left), double(top)};

    const PatchLevel levels[] = {{0.3, 16, 5}, {0.1, 40, 3}, {0.1, 40, 2}, {0.1, 40, 2}};
    const double spacing = 5.0;
    const int columns = int(kChequeWidthMm / spacing) + 1, rows = int(kChequeHeightMm / spacing) + 1;
    for (const PatchLevel& level : levels) {
        std::vector<Match> matches;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                SlipPoint centre{i * kChequeWidthMm / (columns - 1), j * kChequeHeightMm / (rows - 1)};
                if (auto match = matchPatch(grey, factor, origin, geometry, slip, centre, level)) matches.push_back(*match);
            }
        if (matches.size() < 20) return coarse;
        auto fit = fitRobustly(matches, geometry.displacement);
        if (!fit) return coarse;
        for (std::size_t k = 0; k < fit->change.grid.size(); ++k) geometry.displacement[k] += fit->change.grid[k];
        geometry.lensDistortion += fit->change.lens;
        geometry.residualMm = fit->residualMm;
        // The grid's projective part into the homography at once: the grid's penalty
        // would resist it at the next level.
        geometry = absorbIntoHomography(geometry);
    }
    return geometry;
}

double markEdgeBlur(const RgbImage& capture, const CaptureGeometry& geometry) {
    if (!wellFormed(capture)) return -1;
    // Brightness in linear light (as sRGB encodes it), where a lens's blur of an edge is a
    // Gaussian's integral.
    static const std::array<float, 256> linear = [] {
        std::array<float, 256> table{};
        for (int v = 0; v < 256; ++v) {
            double c = v / 255.0;
            table[std::size_t(v)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return table;
    }();
    struct LinearOfCapture {
        const RgbImage& image;
        const std::array<float, 256>& linear;
        float at(int x, int y) const {
            const std::uint8_t* p = &image.rgb[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3];
            return linear[p[0]] + linear[p[1]] + linear[p[2]];
        }
    } grey{capture, linear};
    // Across each side from 1.5 mm inside to 1.5 mm outside, averaged along its middle half.
    constexpr double kReachMm = 1.5, kStepMm = 0.02, kAlongMm = kMarkSideMm / 4;
    constexpr int kSteps = int(2 * kReachMm / kStepMm) + 1;
    std::vector<double> sigmas;
    for (SlipPoint centre : kMarkCentres)
        for (int side = 0; side < 4; ++side) {
            // The side's outward normal and its direction along, on the slip.
            const double nx = side == 0 ? -1 : side == 1 ? 1 : 0, ny = side == 2 ? -1 : side == 3 ? 1 : 0;
            const SlipPoint edge{centre.x + nx * kMarkSideMm / 2, centre.y + ny * kMarkSideMm / 2};
            std::vector<double> profile(kSteps, 0.0);
            bool inside = true;
            for (int k = 0; k < kSteps && inside; ++k)
                for (double along = -kAlongMm; along <= kAlongMm; along += 0.1) {
                    double s = -kReachMm + k * kStepMm;
                    CapturePoint c = geometry.toCapture({edge.x + nx * s + ny * along, edge.y + ny * s + nx * along});
                    if (!insideCapture(capture, c)) inside = false;
                    profile[std::size_t(k)] += bilinear(grey, capture.width, capture.height, c.x, c.y);
                }
            if (!inside) continue;
            const int quarter = kSteps / 6;
            double dark = 0, light = 0;
            for (int k = 0; k < quarter; ++k) dark += profile[std::size_t(k)], light += profile[std::size_t(kSteps - 1 - k)];
            dark /= quarter, light /= quarter;
            if (light <= 2 * dark) continue; // no mark's side here
            // A Gaussian edge rises from a quarter to three quarters over 1.349 sigma.
            auto crossing = [&](double share) {
                const double level = dark + share * (light - dark);
                for (int k = 1; k < kSteps; ++k)
                    if (profile[std::size_t(k)] >= level) {
                        double before = profile[std::size_t(k - 1)], after = profile[std::size_t(k)];
                        return (k - 1 + (level - before) / std::max(1e-9, after - before)) * kStepMm;
                    }
                return kSteps * kStepMm;
            };
            double sigmaMm = (crossing(0.75) - crossing(0.25)) / 1.349;
            // Bilinear sampling between pixel centres blurs by a sixth of a square pixel more.
            CapturePoint a = geometry.toCapture(edge), b = geometry.toCapture({edge.x + nx, edge.y + ny});
            double pixelsPerMm = distance(a, b);
            double sigmaPixels = std::sqrt(std::max(0.0, sigmaMm * pixelsPerMm * sigmaMm * pixelsPerMm - 1.0 / 6));
            sigmas.push_back(sigmaPixels / pixelsPerMm / kMillimetresPerPicturePixel);
        }
    if (sigmas.empty()) return -1;
    std::nth_element(sigmas.begin(), sigmas.begin() + std::ptrdiff_t(sigmas.size() / 2), sigmas.end());
    return sigmas[sigmas.size() / 2];
}

RgbImage straightenCheque(const RgbImage& capture, const CaptureGeometry& geometry, int samplesPerPixel) {
    RgbImage out;
    if (!wellFormed(capture) || samplesPerPixel < 1) return out;
    const int s = samplesPerPixel;
    out.width = kChequeWidthPixels * s;
    out.height = kChequeHeightPixels * s;
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    // The samples' places on the slip and on the grid, column by column and row by row.
    std::vector<double> across(std::size_t(out.width));
    std::vector<AxisPlace> columns(std::size_t(out.width));
    for (int u = 0; u < out.width; ++u) {
        across[std::size_t(u)] = (u + 0.5) / s * kMillimetresPerPicturePixel;
        columns[std::size_t(u)] = columnPlace(across[std::size_t(u)]);
    }
    const std::size_t stride = std::size_t(capture.width) * 3;
    std::uint8_t* sample = out.rgb.data();
    // A row's places in the capture first, then its samples: two short loops whose
    // iterations the processor overlaps better than one long one.
    std::vector<BilinearPlace> places(std::size_t(out.width));
    for (int v = 0; v < out.height; ++v) {
        const double down = (v + 0.5) / s * kMillimetresPerPicturePixel;
        const AxisPlace row = rowPlace(down);
        for (int u = 0; u < out.width; ++u) {
            const SlipPoint p{across[std::size_t(u)], down};
            const CapturePoint c = mapped(geometry, p, nodeWeights(columns[std::size_t(u)], row));
            places[std::size_t(u)] = bilinearPlace(capture.width, capture.height, c.x, c.y);
        }
        for (const BilinearPlace& place : places) {
            const std::uint8_t* top = &capture.rgb[std::size_t(place.y0) * stride];
            const std::uint8_t* bottom = &capture.rgb[std::size_t(place.y1) * stride];
            const std::size_t left = std::size_t(place.x0) * 3, right = std::size_t(place.x1) * 3;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const float value = std::clamp(interpolate(top[left + channel], top[right + channel], bottom[left + channel],
                                                           bottom[right + channel], place),
                                               0.0f, 255.0f);
                // Rounded half away from zero, as std::lround does (the difference is exact).
                const int whole = int(value);
                *sample++ = std::uint8_t(whole + (value - float(whole) >= 0.5f));
            }
        }
    }
    return out;
}

} // namespace paper
