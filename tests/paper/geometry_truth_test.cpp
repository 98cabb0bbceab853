// The geometry of the hardest genuine captures the channel made, against where the channel
// put the cheque: steep close photos once taken for no cheque or a cheque cut off, and
// the captures registered worst.
#include "tests/paper/printed_captures.h"
#include "tests/paper/registration_error.h"

#include <gtest/gtest.h>

#include <filesystem>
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
};

void PrintTo(const HardCapture& test, std::ostream* out) { *out << test.name; }

class HardGenuineCapture : public testing::TestWithParam<HardCapture> {};

TEST_P(HardGenuineCapture, FoundAndRegisteredOnThePaper) {
    const CaptureCase chequeCase = envelopeCase(GetParam().seed, std::nullopt);
    SCOPED_TRACE(describe(chequeCase.settings));
    const ChequeScreen screen = drawCheque(chequeCase.reference);
    const CaseCapture made = captureCase(chequeCase);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("hard-capture-" + std::to_string(GetParam().seed) + made.capture.extension)).string();
    const RgbImage image = asTheCheckReadsIt(made.capture, path);

    auto found = paper::findSlip(image);
    ASSERT_TRUE(std::holds_alternative<paper::CaptureGeometry>(found)) << std::get<std::string>(found);
    const auto& coarse = std::get<paper::CaptureGeometry>(found);
    const RegistrationError marks = registrationError(coarse, made.capture.truth);
    EXPECT_LT(marks.worstMm, 0.15) << "the marks alone";
    const RegistrationError refined =
        registrationError(paper::refineOnCheque(image, coarse, screen.pixels, screen.palette), made.capture.truth);
    EXPECT_LT(refined.rmsMm, 0.04);
    EXPECT_LT(refined.worstMm, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Paper, HardGenuineCapture, testing::ValuesIn(kHardCaptures),
                         [](const testing::TestParamInfo<HardCapture>& info) { return std::string(info.param.name); });

} // namespace
