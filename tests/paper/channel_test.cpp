// The simulated channel's own promises, which every paper test leans on: the truth it
// returns is where the print really landed in the capture, and each alteration changes
// its region and nothing else.
#include "tests/paper/printed_captures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace channel {
namespace {

const ChequeReference kWorkedExample{2026, 12, 24, 4529678, 1}; // 2026-12-24T12:34:56.78/1: £453.34

// The capture's light (mean of the channels, 0 - 255) at a position, bilinear.
double lightAt(const RgbImage& image, CapturePosition p) {
    const double x = p.x - 0.5, y = p.y - 0.5;
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    double sum = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int px = std::clamp(ix + i, 0, image.width - 1), py = std::clamp(iy + j, 0, image.height - 1);
            const std::uint8_t* rgb = &image.rgb[(std::size_t(py) * image.width + px) * 3];
            sum += (i ? fx : 1 - fx) * (j ? fy : 1 - fy) * (rgb[0] + rgb[1] + rgb[2]) / 3.0;
        }
    return sum;
}

// Where, along the slip line from `inside` to `outside`, the light crosses halfway from the
// mark's ink to the paper: a mark's edge as the capture shows it, in slip mm.
double edgeAlong(const SimulatedCapture& capture, paper::SlipPoint inside, paper::SlipPoint outside) {
    const double ink = lightAt(capture.image, capture.truth.toCapture(inside));
    const double paperLight = lightAt(capture.image, capture.truth.toCapture(outside));
    const double half = (ink + paperLight) / 2;
    constexpr int kSteps = 400;
    double previous = ink;
    for (int step = 1; step <= kSteps; ++step) {
        const double t = double(step) / kSteps;
        const paper::SlipPoint at{inside.x + t * (outside.x - inside.x), inside.y + t * (outside.y - inside.y)};
        const double light = lightAt(capture.image, capture.truth.toCapture(at));
        if (light >= half) {
            const double before = (step - 1 + (half - previous) / (light - previous)) / kSteps;
            return std::hypot(outside.x - inside.x, outside.y - inside.y) * before;
        }
        previous = light;
    }
    return NAN;
}

struct TruthCase {
    const char* name;
    CaptureKind kind;
    std::uint64_t seed;
    void (*adjust)(ChannelSettings&);
};
void PrintTo(const TruthCase& c, std::ostream* out) { *out << c.name; }

class ChannelTruth : public testing::TestWithParam<TruthCase> {};

// Each mark's edges, found in the capture's light along the truth's lines, lie half the
// mark's side from its centre on either side: the centre between them is the truth's.
TEST_P(ChannelTruth, PutsEachMarkWhereTheCaptureShowsIt) {
    const TruthCase& c = GetParam();
    ChannelSettings settings = drawSettings(c.seed, c.kind);
    c.adjust(settings);
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const SimulatedCapture capture = printAndCapture(printPage(screen.pixels, screen.palette, kWorkedExample), 600, settings);
    const double reach = paper::kMarkSideMm / 2 + 1.5; // beyond the edge, inside the clear paper
    for (const paper::SlipPoint centre : paper::kMarkCentres) {
        for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}}) {
            const double ahead = edgeAlong(capture, centre, {centre.x + dx * reach, centre.y + dy * reach});
            const double behind = edgeAlong(capture, centre, {centre.x - dx * reach, centre.y - dy * reach});
            SCOPED_TRACE(describe(settings));
            // Ink spreads and blur rounds, but both edges move alike. The centre's error is
            // the raster's rounding of the mark to its pixels (half a 600 dpi pixel) and
            // the edge's finding between the capture's pixels (a third of one).
            const double allowedMm = 0.5 * 25.4 / 600 + 0.35 / capture.truth.pixelsPerMm(centre);
            EXPECT_NEAR((ahead + behind) / 2, paper::kMarkSideMm / 2, 0.15) << "mark at " << centre.x << "," << centre.y;
            EXPECT_NEAR((ahead - behind) / 2, 0.0, allowedMm) << "mark at " << centre.x << "," << centre.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Captures, ChannelTruth,
    testing::Values(
        TruthCase{"scan_150_dpi", CaptureKind::scan, 11, [](ChannelSettings& s) { s.capture.scanDotsPerInch = 150; }},
        TruthCase{"photo_tilted_and_distorted", CaptureKind::photo, 12,
                  [](ChannelSettings& s) {
                      s.capture.tiltDegrees = 30;
                      s.capture.radialDistortion = 0.003;
                      s.capture.chequeWidthPixels = 1800;
                  }},
        TruthCase{"photo_upside_down_barrel", CaptureKind::photo, 13,
                  [](ChannelSettings& s) {
                      s.capture.rotationDegrees = 180;
                      s.capture.radialDistortion = -0.003;
                      s.capture.frameWidth = 2400;
                      s.capture.frameHeight = 1800;
                      s.capture.chequeWidthPixels = 1200;
                  }}),
    [](const testing::TestParamInfo<TruthCase>& info) { return std::string(info.param.name); });

// The rows, first columns and texts the alterations rely on, read back from a cheque.
TEST(ChequeCells, ReadTheWorkedExamplesTexts) {
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const auto text = [&](int row, int first, int last) {
        std::string shown;
        for (int column = first; column <= last; ++column) shown += char(characterAt(screen.pixels, row, column).value_or('?'));
        return shown;
    };
    EXPECT_EQ(text(kPayee.row, kPayee.firstColumn, kPayee.firstColumn + 16), "Sky Hooks Limited");
    EXPECT_EQ(text(kAmountInFigures.row, kAmountInFigures.firstColumn, kAmountInFigures.lastColumn), "   453.34");
    EXPECT_EQ(text(kDate.row, kDate.firstColumn, kDate.lastColumn), "24 - 12 - 2026");
    EXPECT_EQ(text(kPenceInWords.row, kPenceInWords.firstColumn, kPenceInWords.firstColumn + 20), "and Thirty Four Pence");
}

// The forger's copy of the "5" over the "4": £453.34 reads £553.34 afterwards.
TEST(ChequeCells, CopyingACellRepaintsItsDigit) {
    ChequeScreen screen = drawCheque(kWorkedExample);
    copyCell(screen.pixels, 20, 67, 66);
    EXPECT_EQ(characterAt(screen.pixels, 20, 66), '5');
    EXPECT_EQ(characterAt(screen.pixels, 20, 67), '5');
}

// Each alteration changes its picture, only inside the cheque area, and for a text region
// only inside that region's text cells; a pattern alteration leaves every black and grey
// pixel of the face as it was.
TEST(Alterations, ChangeTheirRegionAndNothingElse) {
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const Framebuffer other = drawCheque(otherChequeOf(kWorkedExample)).pixels;
    const auto insideField = [](int x, int y, const std::string& region) {
        for (const TextField* field : {&kPayee, &kAmountInWords, &kPenceInWords, &kAmountInFigures, &kDate})
            if (field->region == region && y / 16 + 1 == field->row && x / 8 + 1 >= field->firstColumn &&
                x / 8 + 1 <= field->lastColumn)
                return true;
        return false;
    };
    for (AlterationKind kind : kAlterationKinds) {
        for (std::uint64_t seed : {1, 2, 3}) {
            SCOPED_TRACE(std::string(alterationName(kind)) + ", seed " + std::to_string(seed));
            const Alteration altered = alter(screen.pixels, kind, seed, other);
            int changed = 0;
            for (int y = 0; y < kScreenHeight; ++y)
                for (int x = 0; x < kScreenWidth; ++x) {
                    const std::size_t at = std::size_t(y) * kScreenWidth + x;
                    if (altered.picture[at] == screen.pixels[at]) continue;
                    ++changed;
                    ASSERT_TRUE(x >= kChequeArea.left && x <= kChequeArea.right && y >= kChequeArea.top && y <= kChequeArea.bottom);
                    if (altered.region == kPatternRegion) {
                        ASSERT_NE(screen.pixels[at], colour::kBlack);
                        ASSERT_NE(screen.pixels[at], colour::kLightGrey);
                    } else {
                        ASSERT_TRUE(insideField(x, y, altered.region)) << x << "," << y << " outside " << altered.region;
                    }
                }
            EXPECT_GT(changed, 8) << altered.what;
        }
    }
}

} // namespace
} // namespace channel
