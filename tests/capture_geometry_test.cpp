// Finding a printed cheque in made-up captures whose every point is known: the map found
// must put the cheque within a sixth of a picture pixel everywhere, whatever the view.
#include "paper/capture_geometry.h"
#include "tests/synthetic_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace paper;

using synthetic::redrawn;

// The scene with a code's worth of modules where the QR code goes (any modules: only the
// code's texture matters to the geometry), then photographed.
synthetic::Capture photograph(synthetic::Scene scene) {
    std::mt19937 random(11);
    scene.qrSide = 29;
    scene.qrModules.resize(29 * 29);
    for (std::size_t k = 0; k < scene.qrModules.size(); ++k) scene.qrModules[k] = random() % 2;
    return synthetic::photograph(scene, redrawn().frames.back(), redrawn().palette);
}

struct ViewCase {
    const char* name;
    synthetic::Camera camera;
    synthetic::Colour desk;
    double lightFalloff, blurPixels, noiseLevels;
};

const synthetic::Colour kBlueDesk{70, 90, 120}, kDarkDesk{18, 16, 20}, kWhiteDesk{240, 240, 236},
    kRedDesk{170, 40, 30};
constexpr double kPhone = 7.5; // capture pixels a mm: the cheque about 1,300 pixels wide

const ViewCase kViews[] = {
    {"scan_300dpi", {300 / 25.4, 0.4, 0, 1.0, 0, 1e6}, kBlueDesk, 0, 0.6, 2},
    {"scan_150dpi", {150 / 25.4, -0.7, 0, 1.0, 0, 1e6}, kWhiteDesk, 0, 0.5, 2},
    {"turned_90", {kPhone, 90, 0, 1.0, 0, 300}, kBlueDesk, 0, 0.8, 3},
    {"turned_180", {kPhone, 180, 0, 1.0, 0, 300}, kRedDesk, 0, 0.8, 3},
    {"turned_270", {kPhone, 270, 0, 1.0, 0, 300}, kBlueDesk, 0, 0.8, 3},
    {"turned_37", {kPhone, 37, 0, 1.0, 0, 300}, kBlueDesk, 0, 0.8, 3},
    {"tilted_30", {kPhone, 8, 30, 1.0, 0, 300}, kBlueDesk, 0, 0.8, 3},
    // Tilted along the cheque from close by: the near marks half as big again as the far.
    {"tilted_30_along_the_cheque", {10.0, 93, 30, 1.0, 0, 250}, kBlueDesk, 0.4, 1.2, 3},
    {"printed_at_96_percent", {kPhone, -3, 10, 0.96, 0, 300}, kBlueDesk, 0, 0.8, 3},
    {"dark_desk", {kPhone, 12, 5, 1.0, 0, 300}, kDarkDesk, 0, 0.8, 3},
    {"white_desk", {kPhone, -15, 5, 1.0, 0, 300}, kWhiteDesk, 0, 0.8, 3},
    {"light_falling_off", {kPhone, 5, 5, 1.0, 0, 300}, kBlueDesk, 0.55, 0.8, 3},
    {"lens_distortion_blur_noise", {kPhone, 20, 15, 1.0, -0.04, 300}, kBlueDesk, 0.2, 1.3, 6},
};

void PrintTo(const ViewCase& view, std::ostream* out) { *out << view.name; }

class CaptureViews : public testing::TestWithParam<ViewCase> {};

TEST_P(CaptureViews, TheMapFoundPutsTheChequeWithinASixthOfAPicturePixel) {
    const ViewCase& view = GetParam();
    synthetic::Scene scene;
    scene.camera = view.camera;
    scene.desk = view.desk;
    scene.lightFalloff = view.lightFalloff;
    scene.blurPixels = view.blurPixels;
    scene.noiseLevels = view.noiseLevels;
    synthetic::Capture capture = photograph(scene);

    auto found = findSlip(capture.image);
    ASSERT_TRUE(std::holds_alternative<CaptureGeometry>(found)) << std::get<std::string>(found);
    const CaptureGeometry& coarse = std::get<CaptureGeometry>(found);
    double coarseError = synthetic::worstRegistrationMm(coarse, capture.view);
    // The marks alone: right side up, and within the refinement's reach (they see no
    // lens distortion).
    EXPECT_LT(coarseError, 1.0);

    CaptureGeometry refined = refineOnCheque(capture.image, coarse, redrawn().frames.back(), redrawn().palette);
    double error = synthetic::worstRegistrationMm(refined, capture.view);
    std::printf("%s: %.0f x %.0f, %.2f capture pixels a picture pixel, worst error from the marks %.3f mm, "
                "refined %.3f mm, residual %.3f mm\n",
                view.name, double(capture.image.width), double(capture.image.height),
                refined.capturePixelsPerPicturePixel(), coarseError, error, refined.residualMm);
    EXPECT_LT(error, 0.05);
    EXPECT_GE(refined.residualMm, 0.0);
    EXPECT_LT(refined.residualMm, 0.05);
    // The scale it reports is the camera's, not the nominal print's.
    SlipPoint centre{kChequeWidthMm / 2, kChequeHeightMm / 2};
    EXPECT_NEAR(refined.capturePixelsPerPicturePixel(),
                capture.view.pixelsPerMmAt(centre) * kMillimetresPerPicturePixel,
                0.25 * capture.view.pixelsPerMmAt(centre) * kMillimetresPerPicturePixel);
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureViews, testing::ValuesIn(kViews),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// The straightened cheque shows each picture pixel's own colour at its centre: a map half
// a picture pixel off would show its neighbours' in every column where colours change.
TEST(StraightenCheque, ReproducesThePicturesColoursAtPixelCentres) {
    synthetic::Scene scene;
    scene.camera = {kPhone, 23, 12, 1.0, 0, 300};
    scene.paper = {255, 255, 255};
    scene.ink = {0, 0, 0};
    scene.noiseLevels = 0;
    scene.blurPixels = 0.5;
    synthetic::Capture capture = photograph(scene);
    auto found = findSlip(capture.image);
    ASSERT_TRUE(std::holds_alternative<CaptureGeometry>(found)) << std::get<std::string>(found);
    const Framebuffer& redraw = redrawn().frames.back();
    const Palette& palette = redrawn().palette;
    CaptureGeometry geometry = refineOnCheque(capture.image, std::get<CaptureGeometry>(found), redraw, palette);

    for (int samples : {1, 3}) {
        RgbImage straight = straightenCheque(capture.image, geometry, samples);
        ASSERT_EQ(straight.width, kChequeWidthPixels * samples);
        ASSERT_EQ(straight.height, kChequeHeightPixels * samples);
        int matching = 0, total = 0;
        for (int row = 0; row < kChequeHeightPixels; ++row)
            for (int column = 0; column < kChequeWidthPixels; ++column) {
                // The sample at the picture pixel's centre (the middle one of s x s).
                int u = column * samples + samples / 2, v = row * samples + samples / 2;
                const std::uint8_t* got = &straight.rgb[(std::size_t(v) * std::size_t(straight.width) + std::size_t(u)) * 3];
                Rgb6 want = palette[redraw[std::size_t(kChequeArea.top + row) * kScreenWidth +
                                           std::size_t(kChequeArea.left + column)]];
                bool same = std::abs(got[0] - eightBitLevel(want.red)) <= 24 &&
                            std::abs(got[1] - eightBitLevel(want.green)) <= 24 &&
                            std::abs(got[2] - eightBitLevel(want.blue)) <= 24;
                matching += same;
                ++total;
            }
        EXPECT_GT(double(matching) / total, 0.97) << samples << " samples a picture pixel";
    }
}

// Where the picture's right part is cut away.
enum class Cut {
    none,
    throughTopRightMark, // the other three marks stay
    beforeRightMarks,    // a third of the cheque gone with both right marks
};

struct CannotCheckCase {
    const char* name;
    synthetic::Camera camera;
    bool withMarks;
    Cut cut;
    const char* reasonStart;
};

const CannotCheckCase kCannotCheck[] = {
    {"no_marks", {kPhone, 10, 0, 1.0, 0, 300}, false, Cut::none, "no cheque found"},
    {"a_mark_cut_by_the_edge", {kPhone, 10, 0, 1.0, 0, 300}, true, Cut::throughTopRightMark,
     "part of the cheque is outside the picture"},
    {"a_third_cut_off", {kPhone, 10, 0, 1.0, 0, 300}, true, Cut::beforeRightMarks, "part of the cheque is outside the picture"},
    // Seen steeply from close by, the far marks about a third smaller than the near: squares of
    // the face must not stand in for the mark cut away.
    {"a_mark_cut_in_a_steep_view", {10.0, 8, 30, 1.0, 0, 200}, true, Cut::throughTopRightMark,
     "part of the cheque is outside the picture"},
    {"a_third_cut_off_in_a_steep_view", {10.0, 8, -30, 1.0, 0, 200}, true, Cut::beforeRightMarks,
     "part of the cheque is outside the picture"},
    {"too_small", {3.8, 0, 0, 1.0, 0, 300}, true, Cut::none, "too small: under 1.5 capture pixels a picture pixel"},
};

void PrintTo(const CannotCheckCase& test, std::ostream* out) { *out << test.name; }

class CannotCheck : public testing::TestWithParam<CannotCheckCase> {};

TEST_P(CannotCheck, SaysWhy) {
    const CannotCheckCase& test = GetParam();
    synthetic::Scene scene;
    scene.camera = test.camera;
    scene.withMarks = test.withMarks;
    synthetic::Capture capture = photograph(scene);
    if (test.cut != Cut::none) {
        // Turned clockwise, the top right mark lies furthest right, the bottom right next.
        const double rightMarks = std::min(capture.view.toCapture(kMarkCentres[1]).x, capture.view.toCapture(kMarkCentres[2]).x);
        const double cheque = capture.view.toCapture({kChequeWidthMm, 0}).x - capture.view.toCapture({0, 0}).x;
        int keep = int(test.cut == Cut::throughTopRightMark ? capture.view.toCapture(kMarkCentres[1]).x
                                                            : rightMarks - cheque / 3);
        RgbImage cut{keep, capture.image.height, {}};
        for (int y = 0; y < cut.height; ++y) {
            auto row = capture.image.rgb.begin() + std::ptrdiff_t(y) * capture.image.width * 3;
            cut.rgb.insert(cut.rgb.end(), row, row + keep * 3);
        }
        capture.image = std::move(cut);
    }
    auto found = findSlip(capture.image);
    ASSERT_TRUE(std::holds_alternative<std::string>(found));
    EXPECT_EQ(std::get<std::string>(found).rfind(test.reasonStart, 0), 0u) << std::get<std::string>(found);
}

INSTANTIATE_TEST_SUITE_P(Captures, CannotCheck, testing::ValuesIn(kCannotCheck),
                         [](const testing::TestParamInfo<CannotCheckCase>& info) { return std::string(info.param.name); });

// Whatever the picture, the geometry reads only inside it and answers in one line.
TEST(FindSlip, AnyPictureGetsAnAnswer) {
    std::mt19937 random(7);
    std::vector<RgbImage> pictures;
    pictures.push_back({1, 1, {0, 0, 0}});
    pictures.push_back({});
    pictures.push_back({3, 2, {1, 2, 3}}); // fewer bytes than it claims
    for (std::uint8_t level : {std::uint8_t(0), std::uint8_t(255)})
        pictures.push_back({333, 211, std::vector<std::uint8_t>(333 * 211 * 3, level)});
    for (auto [width, height] : {std::pair{17, 1001}, std::pair{1001, 17}, std::pair{641, 479}, std::pair{2, 2}}) {
        RgbImage noise{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
        for (auto& byte : noise.rgb) byte = std::uint8_t(random());
        pictures.push_back(noise);
    }
    // Black squares of a mark's shape everywhere, in no cheque's layout.
    RgbImage squares{900, 700, std::vector<std::uint8_t>(900 * 700 * 3, 250)};
    for (int k = 0; k < 40; ++k) {
        int x0 = int(random() % 860), y0 = int(random() % 660);
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 30; ++x)
                for (int c = 0; c < 3; ++c) squares.rgb[(std::size_t(y) * 900 + std::size_t(x)) * 3 + std::size_t(c)] = 10;
    }
    pictures.push_back(squares);
    for (const RgbImage& picture : pictures) {
        auto found = findSlip(picture);
        ASSERT_TRUE(std::holds_alternative<std::string>(found)) << picture.width << " x " << picture.height;
        EXPECT_EQ(std::get<std::string>(found).find('\n'), std::string::npos);
        // Any geometry over any picture stays inside it.
        CaptureGeometry far;
        far.slipToCapture = {1e3, 0, -5e5, 0, 1e3, 7e5, 0.01, 0, 1};
        RgbImage straight = straightenCheque(picture, far, 1);
        CaptureGeometry refined = refineOnCheque(picture, far, redrawn().frames.back(), redrawn().palette);
        EXPECT_TRUE(straight.rgb.empty() || straight.width == kChequeWidthPixels);
        EXPECT_LT(refined.residualMm, 0.0) << "nothing to refine on, yet a residual";
    }
}

TEST(Homography, FitsAndInvertsAProjectiveMap) {
    Homography truth{2.1, 0.3, 40, -0.2, 1.8, 25, 1e-3, -2e-3, 1};
    std::vector<SlipPoint> from;
    std::vector<CapturePoint> to;
    for (double x : {0.0, 50.0, 175.0})
        for (double y : {0.0, 30.0, 64.0}) {
            from.push_back({x, y});
            to.push_back(applyHomography(truth, x, y));
        }
    auto fitted = fitHomography(from, to);
    ASSERT_TRUE(fitted.has_value());
    auto inverse = invertHomography(*fitted);
    ASSERT_TRUE(inverse.has_value());
    for (std::size_t k = 0; k < from.size(); ++k) {
        CapturePoint p = applyHomography(*fitted, from[k].x + 0.5, from[k].y - 0.25);
        CapturePoint q = applyHomography(truth, from[k].x + 0.5, from[k].y - 0.25);
        EXPECT_NEAR(p.x, q.x, 1e-6);
        EXPECT_NEAR(p.y, q.y, 1e-6);
        CapturePoint back = applyHomography(*inverse, to[k].x, to[k].y);
        EXPECT_NEAR(back.x, from[k].x, 1e-6);
        EXPECT_NEAR(back.y, from[k].y, 1e-6);
    }
    // Four points on one line fix nothing.
    EXPECT_FALSE(fitHomography({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}).has_value());
}

} // namespace
