// The geometry of the hardest genuine captures the channel made, against where the channel
// put the cheque: steep close photos once taken for no cheque or a cheque cut off, and
// the captures registered worst.
#include "tests/paper/printed_captures.h"
#include "tests/paper/registration_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace channel;

struct HardCapture {
    const char* name;
    std::uint64_t seed; // of the envelope's case
};

const HardCapture kHardCaptures[] = {
    {"tilted_24_degrees_turned_98", 39},
    {"tilted_30_degrees_turned_190", 88},
    {"tilted_28_degrees_upright", 92},
    {"small_halftoned_photo", 31},
    {"smallest_cheque_tilted_16_degrees", 79},
    {"steep_small_cheque_tilted_28_degrees", 69},
    // The cheque nearly as wide as the picture, tilted 28 degrees: the mark nearest the
    // picture's edge sheared until its diagonals differ by a third.
    {"steep_close_cheque_with_a_sheared_mark", 288},
    // Tilted 29 to 30 degrees from close by: the far marks' side under half the near ones',
    // the nearest square to where the parallelogram puts the fourth mark one of the face.
    {"far_marks_under_half_the_near_ones", 295},
    {"far_marks_small_tilted_26_degrees_turned_89", 1000098},
    {"far_marks_small_tilted_30_degrees_turned_110", 2030015},
    {"tilted_29_degrees_cheque_filling_the_picture", 393},
    // A far mark near the picture's edge seen at about 60 degrees: half as long again as wide.
    {"far_mark_squashed_by_the_view", 2020016},
};

void PrintTo(const HardCapture& test, std::ostream* out) { *out << test.name; }

// The envelope's genuine capture of `seed`, found and refined: its registration errors
// after the marks and after the refinement; nullopt (a failure added) if it is not found.
struct Registrations {
    RegistrationError marks, refined;
    std::string settings;
};
std::optional<Registrations> registrationsOf(std::uint64_t seed) {
    const CaptureCase chequeCase = envelopeCase(seed, std::nullopt);
    const ChequeScreen screen = drawCheque(chequeCase.reference);
    const CaseCapture made = captureCase(chequeCase);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("hard-capture-" + std::to_string(seed) + made.capture.extension)).string();
    const RgbImage image = asTheCheckReadsIt(made.capture, path);
    auto found = paper::findSlip(image);
    if (const std::string* failure = std::get_if<std::string>(&found)) {
        ADD_FAILURE() << describe(chequeCase.settings) << ": " << *failure;
        return std::nullopt;
    }
    const auto& coarse = std::get<paper::CaptureGeometry>(found);
    return Registrations{registrationError(coarse, made.capture.truth),
                         registrationError(paper::refineOnCheque(image, coarse, screen.pixels, screen.palette), made.capture.truth),
                         describe(chequeCase.settings)};
}

class HardGenuineCapture : public testing::TestWithParam<HardCapture> {};

TEST_P(HardGenuineCapture, FoundAndRegisteredOnThePaper) {
    const std::optional<Registrations> r = registrationsOf(GetParam().seed);
    ASSERT_TRUE(r);
    SCOPED_TRACE(r->settings);
    EXPECT_LT(r->marks.worstMm, 0.15) << "the marks alone";
    EXPECT_LT(r->refined.rmsMm, 0.04);
    EXPECT_LT(r->refined.worstMm, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Paper, HardGenuineCapture, testing::ValuesIn(kHardCaptures),
                         [](const testing::TestParamInfo<HardCapture>& info) { return std::string(info.param.name); });

// Sharp scans that resolve the print's halftone screen: the refinement's samples of the
// face must not alias it into a drift of the map. Within the goal of 0.05 mm everywhere.
const HardCapture kScreenResolvingScans[] = {
    {"scan_400dpi_of_a_124_lpi_screen", 350},
};

class ScreenResolvingScan : public testing::TestWithParam<HardCapture> {};

TEST_P(ScreenResolvingScan, RegisteredWithinTheGoal) {
    const std::optional<Registrations> r = registrationsOf(GetParam().seed);
    ASSERT_TRUE(r);
    SCOPED_TRACE(r->settings);
    EXPECT_LT(r->refined.worstMm, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Paper, ScreenResolvingScan, testing::ValuesIn(kScreenResolvingScans),
                         [](const testing::TestParamInfo<HardCapture>& info) { return std::string(info.param.name); });

} // namespace

// Genuine flatbed scans of inkjet-like prints (error diffusion, heavy dot gain) once called
// altered along the text grid's rows 18-19, where the pattern's densest reds cross the
// amount in words and its rule: the cheque is registered there to about a hundredth of a
// mm (0.007 - 0.010 mm), so what the judging sees there is the print, not the registration.
const HardCapture kAmountInWordsScans[] = {
    {"scan_200dpi_dot_gain_22", 1'000'080},
    {"scan_300dpi_dot_gain_25", 1'000'109},
    {"scan_600dpi_dot_gain_20", 1'000'171},
    {"scan_200dpi_dot_gain_18", 1'000'194},
};

class AmountInWordsScan : public testing::TestWithParam<HardCapture> {};

TEST_P(AmountInWordsScan, RegisteredAlongRows18And19) {
    const CaptureCase chequeCase = envelopeCase(GetParam().seed, std::nullopt);
    SCOPED_TRACE(describe(chequeCase.settings));
    const ChequeScreen screen = drawCheque(chequeCase.reference);
    const CaseCapture made = captureCase(chequeCase);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("amount-scan-" + std::to_string(GetParam().seed) + made.capture.extension)).string();
    const RgbImage image = asTheCheckReadsIt(made.capture, path);
    auto found = paper::findSlip(image);
    ASSERT_TRUE(std::holds_alternative<paper::CaptureGeometry>(found)) << std::get<std::string>(found);
    const paper::CaptureGeometry refined =
        paper::refineOnCheque(image, std::get<paper::CaptureGeometry>(found), screen.pixels, screen.palette);
    // Rows 18 and 19 of the screen's 16-pixel text rows, across the whole cheque.
    double worst = 0;
    for (int row = 18 * 16; row <= 20 * 16; row += 4)
        for (int column = 0; column < paper::kChequeWidthPixels; column += 8) {
            const paper::SlipPoint p{(column + 0.5) * paper::kMillimetresPerPicturePixel,
                                     (row - kChequeArea.top + 0.5) * paper::kMillimetresPerPicturePixel};
            const paper::CapturePoint found = refined.toCapture(p);
            const CapturePosition real = made.capture.truth.toCapture(p);
            worst = std::max(worst, std::hypot(found.x - real.x, found.y - real.y) / made.capture.truth.pixelsPerMm(p));
        }
    EXPECT_LT(worst, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Paper, AmountInWordsScan, testing::ValuesIn(kAmountInWordsScans),
                         [](const testing::TestParamInfo<HardCapture>& info) { return std::string(info.param.name); });

// The blur read off the marks' sides against the blur the channel gave: the camera's (a
// Gaussian of known sigma in capture pixels) and the printer's ink spreading, together.
struct BlurCase {
    const char* name;
    std::uint64_t seed;
    CaptureKind kind;
    double blurPixels;
};

const BlurCase kBlurCases[] = {
    {"sharp_photo", 61, CaptureKind::photo, 0.5},
    {"soft_photo", 62, CaptureKind::photo, 1.5},
    {"photo_too_blurred_to_check", 63, CaptureKind::photo, 3.0},
    {"sharp_scan", 64, CaptureKind::scan, 0.4},
    {"soft_scan", 65, CaptureKind::scan, 1.2},
};

void PrintTo(const BlurCase& test, std::ostream* out) { *out << test.name; }

class MarkBlur : public testing::TestWithParam<BlurCase> {};

TEST_P(MarkBlur, MeasuresWhatTheChannelGave) {
    const BlurCase& test = GetParam();
    CaptureCase chequeCase = envelopeCase(test.seed, std::nullopt);
    chequeCase.settings = drawSettings(test.seed, test.kind);
    chequeCase.settings.capture.blurPixels = test.blurPixels;
    if (test.kind == CaptureKind::photo) chequeCase.settings.capture.chequeWidthPixels = 1800;
    SCOPED_TRACE(describe(chequeCase.settings));
    const CaseCapture made = captureCase(chequeCase);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mark-blur-" + std::to_string(test.seed) + made.capture.extension)).string();
    const RgbImage image = asTheCheckReadsIt(made.capture, path);
    auto found = paper::findSlip(image);
    ASSERT_TRUE(std::holds_alternative<paper::CaptureGeometry>(found)) << std::get<std::string>(found);

    // On the paper, the camera's blur is wider across a side the view foreshortens: the
    // median over the marks' sides of the blur across each.
    const double inkMm = chequeCase.settings.print.dotBlurDots * 25.4 / kPrinterDotsPerInch;
    std::vector<double> across;
    for (paper::SlipPoint centre : paper::kMarkCentres)
        for (paper::SlipPoint normal : {paper::SlipPoint{1, 0}, paper::SlipPoint{0, 1}}) {
            const CapturePosition a = made.capture.truth.toCapture({centre.x - normal.x / 2, centre.y - normal.y / 2});
            const CapturePosition b = made.capture.truth.toCapture({centre.x + normal.x / 2, centre.y + normal.y / 2});
            const double cameraMm = test.blurPixels / std::hypot(b.x - a.x, b.y - a.y);
            across.push_back(std::hypot(cameraMm, inkMm) / paper::kMillimetresPerPicturePixel);
        }
    std::sort(across.begin(), across.end());
    const double given = (across[3] + across[4]) / 2;
    const double measured = paper::markEdgeBlur(image, std::get<paper::CaptureGeometry>(found));
    EXPECT_NEAR(measured, given, 0.03 + 0.2 * given);
}

INSTANTIATE_TEST_SUITE_P(Paper, MarkBlur, testing::ValuesIn(kBlurCases),
                         [](const testing::TestParamInfo<BlurCase>& info) { return std::string(info.param.name); });

// No marks to measure on: a picture with no mark's side where the map puts them.
TEST(MarkBlurOf, AMapOverBlankPaperMeasuresNothing) {
    RgbImage blank{400, 300, std::vector<std::uint8_t>(400 * 300 * 3, 235)};
    paper::CaptureGeometry geometry;
    geometry.slipToCapture = {1.5, 0, 40, 0, 1.5, 40, 0, 0, 1};
    EXPECT_LT(paper::markEdgeBlur(blank, geometry), 0.0);
}
