// A cheque on paper, end to end: drawn, maybe altered, printed as the program prints it,
// scanned or photographed through the simulated channel, written as a JPEG or PNG, then
// read and checked, through the library and through the command line.
#include "paper/image_reading.h"
#include "tests/paper/printed_captures.h"
#include "tools/capture_check.h"
#include "tools/cheque_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace channel {
namespace {

const ChequeReference kWorkedExample{2026, 12, 24, 4529678, 1}; // 2026-12-24T12:34:56.78/1: £453.34

// A capture case: a seed's draw of the channel, then what the case insists on; of the
// worked example unless it names another cheque.
struct PaperCase {
    const char* name;
    CaptureKind kind;
    double printDotsPerInch;
    std::uint64_t seed;
    void (*adjust)(ChannelSettings&);
    ChequeReference reference = kWorkedExample;
};
void PrintTo(const PaperCase& c, std::ostream* out) { *out << c.name; }

// Photos of a smaller frame than a phone's 12 megapixels keep the suite quick; the
// benchmark takes full frames.
void smallFrame(ChannelSettings& s) {
    s.capture.frameWidth = 2400;
    s.capture.frameHeight = 1800;
    s.capture.chequeWidthPixels = std::min(s.capture.chequeWidthPixels, 2000.0);
}

ChannelSettings settingsOf(const PaperCase& c) {
    ChannelSettings settings = drawSettings(c.seed, c.kind);
    if (c.kind == CaptureKind::photo) smallFrame(settings);
    c.adjust(settings);
    return settings;
}

std::filesystem::path scratchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / ("cheque12-paper-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}
// The captures written go when the tests end.
struct RemoveScratchFolder : testing::Environment {
    void TearDown() override { std::filesystem::remove_all(scratchFolder()); }
};
const testing::Environment* const kRemoveScratchFolder = testing::AddGlobalTestEnvironment(new RemoveScratchFolder);

// The capture as its file, read back as the checker reads files.
struct WrittenCapture {
    std::string path;
    RgbImage image;
};
WrittenCapture writeAndRead(const SimulatedCapture& capture, const std::string& name) {
    const std::string path = (scratchFolder() / (name + capture.extension)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.file.data()), std::streamsize(capture.file.size()));
    auto read = paper::readCaptureFile(path);
    if (const std::string* failure = std::get_if<std::string>(&read)) ADD_FAILURE() << path << ": " << *failure;
    return {path, std::get_if<RgbImage>(&read) ? std::get<RgbImage>(read) : RgbImage{}};
}

std::string chequeNamed(const ChequeReference& reference) {
    return genuineLine(reference).substr(std::string("genuine: ").size());
}

// --- Genuine cheques --------------------------------------------------------------------

class GenuineCapture : public testing::TestWithParam<PaperCase> {};

// A genuine cheque is genuine, named, and its scale is the capture's.
TEST_P(GenuineCapture, IsGenuine) {
    const PaperCase& c = GetParam();
    const ChannelSettings settings = settingsOf(c);
    SCOPED_TRACE(describe(settings));
    const ChequeScreen screen = drawCheque(c.reference);
    const SimulatedCapture capture =
        printAndCapture(printPage(screen.pixels, screen.palette, c.reference), c.printDotsPerInch, settings);
    const WrittenCapture written = writeAndRead(capture, c.name);
    const CaptureVerdict verdict = checkCapture(written.image, std::nullopt, false);
    EXPECT_EQ(verdict.status, 0) << verdict.line;
    EXPECT_TRUE(verdict.line.starts_with(genuineLine(c.reference) + " (a capture, ")) << verdict.line;
    // "(a capture, 4.2 capture pixels a picture pixel)": the smallest scale over the cheque.
    double stated = 0;
    ASSERT_EQ(std::sscanf(verdict.line.c_str() + genuineLine(c.reference).size(), " (a capture, %lf", &stated), 1);
    double smallest = 1e9;
    for (double x : {0.0, paper::kChequeWidthMm})
        for (double y : {0.0, paper::kChequeHeightMm})
            smallest = std::min(smallest, capture.truth.pixelsPerMm({x, y}) * paper::kMillimetresPerPicturePixel);
    EXPECT_NEAR(stated, smallest, 0.1 * smallest + 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Paper, GenuineCapture,
    testing::Values(
        PaperCase{"scan_150_dpi_of_a_300_dpi_print", CaptureKind::scan, 300, 21,
                  [](ChannelSettings& s) { s.capture.scanDotsPerInch = 150; }},
        PaperCase{"scan_600_dpi_png", CaptureKind::scan, 600, 22,
                  [](ChannelSettings& s) {
                      s.capture.scanDotsPerInch = 600;
                      s.file.jpeg = false;
                  }},
        PaperCase{"photo_cheque_1000_pixels_wide_jpeg_60", CaptureKind::photo, 300, 23,
                  [](ChannelSettings& s) {
                      s.capture.chequeWidthPixels = 1000;
                      s.capture.blurPixels = 0.5;
                      s.file = {true, 60};
                  }},
        PaperCase{"photo_tilted_30_degrees_upside_down", CaptureKind::photo, 600, 24,
                  [](ChannelSettings& s) {
                      s.capture.tiltDegrees = 30;
                      s.capture.rotationDegrees = 200;
                  }},
        PaperCase{"photo_uneven_light_and_distortion", CaptureKind::photo, 300, 25,
                  [](ChannelSettings& s) {
                      s.capture.lightGradient = 0.35;
                      s.capture.vignetting = 0.35;
                      s.capture.radialDistortion = 0.003;
                      s.capture.blurPixels = 1.0;
                  }},
        PaperCase{"photo_12_megapixels_halftoned", CaptureKind::photo, 600, 26,
                  [](ChannelSettings& s) {
                      s.capture.frameWidth = 4000;
                      s.capture.frameHeight = 3000;
                      s.capture.chequeWidthPixels = 3200;
                      s.print.screenLinesPerInch = 110;
                  }},
        // A steep photo of an inkjet's print, its dot gain strong, of a cheque whose pattern
        // is dense along a rule: where the reds meet only one another, the print's edges
        // take nothing from them, and they show lighter than the reds fitted over the face.
        PaperCase{"photo_steep_12_megapixels_dense_reds", CaptureKind::photo, 600, 4649802818801317800u,
                  [](ChannelSettings& s) {
                      s.capture.frameWidth = 4000;
                      s.capture.frameHeight = 3000;
                  },
                  {1999, 7, 9, 5266998, 1}}),
    [](const testing::TestParamInfo<PaperCase>& info) { return std::string(info.param.name); });

// --- Altered cheques --------------------------------------------------------------------

struct AlteredCase {
    PaperCase capture;
    AlterationKind kind;
    std::uint64_t alterationSeed;
};
void PrintTo(const AlteredCase& c, std::ostream* out) { *out << c.capture.name; }

class AlteredCapture : public testing::TestWithParam<AlteredCase> {};

// Each alteration is found, its region named, the cheque the print claims named too.
TEST_P(AlteredCapture, IsAlteredInItsRegion) {
    const AlteredCase& c = GetParam();
    const ChannelSettings settings = settingsOf(c.capture);
    SCOPED_TRACE(describe(settings));
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const Alteration alteration = alter(screen.pixels, c.kind, c.alterationSeed, drawCheque(otherChequeOf(kWorkedExample)).pixels);
    SCOPED_TRACE(alteration.what);
    const SimulatedCapture capture = printAndCapture(printPage(alteration.picture, screen.palette, kWorkedExample),
                                                     c.capture.printDotsPerInch, settings);
    const CaptureVerdict verdict = checkCapture(writeAndRead(capture, c.capture.name).image, std::nullopt, false);
    EXPECT_EQ(verdict.status, 1) << verdict.line;
    EXPECT_TRUE(verdict.line.starts_with("altered: ")) << verdict.line;
    EXPECT_NE(verdict.line.find(alteration.region), std::string::npos) << verdict.line;
    EXPECT_NE(verdict.line.find(chequeNamed(kWorkedExample)), std::string::npos) << verdict.line;
}

INSTANTIATE_TEST_SUITE_P(
    Paper, AlteredCapture,
    testing::Values(
        AlteredCase{{"glyph_changed_photo", CaptureKind::photo, 300, 31, [](ChannelSettings&) {}}, AlterationKind::changedGlyph, 1},
        AlteredCase{{"glyph_changed_scan_200_dpi", CaptureKind::scan, 600, 32,
                     [](ChannelSettings& s) { s.capture.scanDotsPerInch = 200; }},
                    AlterationKind::changedGlyph,
                    2},
        AlteredCase{{"letters_swapped_photo", CaptureKind::photo, 600, 33, [](ChannelSettings&) {}}, AlterationKind::swappedLetters, 3},
        AlteredCase{{"digit_repainted_scan", CaptureKind::scan, 300, 34, [](ChannelSettings&) {}}, AlterationKind::repaintedDigit, 4},
        AlteredCase{{"pattern_square_taken_away_photo", CaptureKind::photo, 600, 35, [](ChannelSettings&) {}},
                    AlterationKind::patternSquareRemoved,
                    5},
        AlteredCase{{"another_cheques_pattern_scan", CaptureKind::scan, 300, 36, [](ChannelSettings&) {}},
                    AlterationKind::otherPattern,
                    6}),
    [](const testing::TestParamInfo<AlteredCase>& info) { return std::string(info.param.capture.name); });

// The worked example: £453.34 raised to £553.34 by copying the "5" over the "4", photographed.
TEST(PaperWorkedExample, TheRepaintedFiveIsFoundInTheFigures) {
    ChequeScreen screen = drawCheque(kWorkedExample);
    copyCell(screen.pixels, kAmountInFigures.row, 67, 66);
    ChannelSettings settings = drawSettings(41, CaptureKind::photo);
    smallFrame(settings);
    const SimulatedCapture capture = printAndCapture(printPage(screen.pixels, screen.palette, kWorkedExample), 300, settings);
    const CaptureVerdict verdict = checkCapture(writeAndRead(capture, "worked-example").image, std::nullopt, true);
    EXPECT_EQ(verdict.status, 1) << verdict.line;
    EXPECT_NE(verdict.line.find("the amount in figures (column 66 of row 20)"), std::string::npos) << verdict.line;
    EXPECT_TRUE(verdict.difference.has_value());
}

// --- Captures that cannot be checked ----------------------------------------------------

struct UncheckableCase {
    PaperCase capture;
    bool blankPage;   // paper with nothing printed
    bool codeBlotted; // ink over the middle of the QR code
    const char* reason;
};
void PrintTo(const UncheckableCase& c, std::ostream* out) { *out << c.capture.name; }

// The page raster of the worked example, or a blank page, or the example with its code
// blotted out by a pen.
RgbImage pageRaster(const UncheckableCase& c, const paper::PrintedPage& page) {
    RgbImage raster = paper::rasterisePage(page, c.capture.printDotsPerInch);
    if (c.blankPage) std::fill(raster.rgb.begin(), raster.rgb.end(), 255);
    if (c.codeBlotted) {
        const double side = paper::codeSideMm(page), scale = c.capture.printDotsPerInch / 25.4;
        const paper::SlipPoint from = paper::slipToRaster(page, c.capture.printDotsPerInch,
                                                          {paper::kQrLeftMm + 0.3 * side, paper::kQrTopMm + 0.3 * side});
        for (int y = int(from.y); y < int(from.y + 0.4 * side * scale); ++y)
            for (int x = int(from.x); x < int(from.x + 0.4 * side * scale); ++x)
                for (int k = 0; k < 3; ++k) raster.rgb[(std::size_t(y) * raster.width + x) * 3 + k] = 20;
    }
    return raster;
}

class UncheckableCapture : public testing::TestWithParam<UncheckableCase> {};

TEST_P(UncheckableCapture, CannotBeCheckedAndSaysWhy) {
    const UncheckableCase& c = GetParam();
    const ChannelSettings settings = settingsOf(c.capture);
    SCOPED_TRACE(describe(settings));
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const paper::PrintedPage page = printPage(screen.pixels, screen.palette, kWorkedExample);
    const RgbImage raster = pageRaster(c, page);
    const SimulatedCapture capture = simulateCapture({raster, c.capture.printDotsPerInch, page.slipOnPage}, settings);
    const RgbImage image = writeAndRead(capture, c.capture.name).image;
    const CaptureVerdict verdict = checkCapture(image, std::nullopt, false);
    EXPECT_EQ(verdict.status, 2) << verdict.line;
    EXPECT_TRUE(verdict.line.starts_with("cannot check: ")) << verdict.line;
    EXPECT_NE(verdict.line.find(c.reason), std::string::npos) << verdict.line;
    if (c.codeBlotted) { // the reference given, the cheque can be checked all the same
        const CaptureVerdict given = checkCapture(image, kWorkedExample, false);
        EXPECT_EQ(given.status, 0) << given.line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paper, UncheckableCapture,
    testing::Values(
        UncheckableCase{{"blank_paper", CaptureKind::photo, 300, 51, [](ChannelSettings&) {}}, true, false, "no cheque"},
        UncheckableCase{{"part_outside", CaptureKind::photo, 300, 52, [](ChannelSettings& s) { s.capture.cutOff = 0.3; }},
                        false,
                        false,
                        "outside the picture"},
        UncheckableCase{{"too_small", CaptureKind::photo, 300, 53, [](ChannelSettings& s) { s.capture.chequeWidthPixels = 500; }},
                        false,
                        false,
                        "too small"},
        UncheckableCase{{"too_dark", CaptureKind::photo, 300, 55, [](ChannelSettings& s) { s.capture.exposure = 0.06; }},
                        false,
                        false,
                        "too dark"},
        UncheckableCase{{"over_exposed", CaptureKind::scan, 300, 56, [](ChannelSettings& s) { s.capture.exposure = 4; }},
                        false,
                        false,
                        "over-exposed"},
        UncheckableCase{{"code_blotted", CaptureKind::scan, 300, 57, [](ChannelSettings&) {}}, false, true, "QR code"},
        // Blur that loses the code is told as blur, which a person can put right.
        UncheckableCase{{"too_blurred", CaptureKind::photo, 300, 54,
                         [](ChannelSettings& s) {
                             s.capture.chequeWidthPixels = 1800;
                             s.capture.blurPixels = 3;
                         }},
                        false,
                        false,
                        "too blurred"}),
    [](const testing::TestParamInfo<UncheckableCase>& info) { return std::string(info.param.capture.name); });

// --- The command line -------------------------------------------------------------------


// `cheque12-snapshot --verify` says of each file what the library says, one line each,
// and ends with the worst status.
TEST(PaperCommandLine, VerifySaysWhatTheCheckSays) {
    const ChequeScreen screen = drawCheque(kWorkedExample);
    ChequeScreen altered = screen;
    copyCell(altered.pixels, kAmountInFigures.row, 67, 66);
    ChannelSettings photo = drawSettings(61, CaptureKind::photo), scan = drawSettings(62, CaptureKind::scan);
    smallFrame(photo);
    scan.file.jpeg = false;
    const WrittenCapture genuine = writeAndRead(
        printAndCapture(printPage(screen.pixels, screen.palette, kWorkedExample), 300, photo), "command-genuine");
    const WrittenCapture forged = writeAndRead(
        printAndCapture(printPage(altered.pixels, altered.palette, kWorkedExample), 600, scan), "command-altered");
    for (const WrittenCapture* file : {&genuine, &forged}) {
        const CaptureVerdict verdict = checkCapture(file->image, std::nullopt, false);
        const Ran ran = run(std::string(CHEQUE12_SNAPSHOT) + " --verify " + file->path);
        EXPECT_EQ(ran.output, file->path + ": " + verdict.line + "\n");
        EXPECT_EQ(ran.status, verdict.status) << ran.output;
    }
}

// The page the tests print is the one `--print` writes.
TEST(PaperCommandLine, TheTestsPrintIsTheProgramsPrint) {
    const std::string path = (scratchFolder() / "page.png").string();
    const Ran ran = run(std::string(CHEQUE12_SNAPSHOT) + " --print --ref " + formatChequeReference(kWorkedExample) +
                        " --dpi 300 " + path);
    ASSERT_EQ(ran.status, 0) << ran.output;
    auto printed = paper::readCaptureFile(path);
    ASSERT_TRUE(std::holds_alternative<RgbImage>(printed)) << std::get<std::string>(printed);
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const RgbImage ours = paper::rasterisePageBlended(printPage(screen.pixels, screen.palette, kWorkedExample), 300);
    EXPECT_EQ(std::get<RgbImage>(printed).width, ours.width);
    EXPECT_TRUE(std::get<RgbImage>(printed).rgb == ours.rgb);
}

// The program's own printed page, checked as it is written (as sharp and clean as a capture
// can be, each edge where the dot pitch puts it): genuine, at every dot pitch a print takes.
struct OwnPrintCase {
    const char* name;
    ChequeReference reference;
    double dotsPerInch;
};
void PrintTo(const OwnPrintCase& c, std::ostream* out) { *out << c.name; }
class OwnPrint : public testing::TestWithParam<OwnPrintCase> {};

TEST_P(OwnPrint, IsGenuineAsItIs) {
    const OwnPrintCase& c = GetParam();
    const ChequeScreen screen = drawCheque(c.reference);
    const RgbImage page = paper::rasterisePageBlended(printPage(screen.pixels, screen.palette, c.reference), c.dotsPerInch);
    const CaptureVerdict verdict = checkCapture(page, std::nullopt, false);
    EXPECT_EQ(verdict.status, 0) << verdict.line;
}

INSTANTIATE_TEST_SUITE_P(
    Paper, OwnPrint,
    testing::Values(OwnPrintCase{"worked_example_150_dpi", kWorkedExample, 150},
                    OwnPrintCase{"worked_example_200_dpi", kWorkedExample, 200},
                    OwnPrintCase{"worked_example_300_dpi", kWorkedExample, 300},
                    OwnPrintCase{"worked_example_600_dpi", kWorkedExample, 600},
                    OwnPrintCase{"noon_run_third_cheque_200_dpi", {2026, 12, 24, 4320000, 3}, 200},
                    OwnPrintCase{"noon_run_first_cheque_300_dpi", {2026, 12, 24, 4320000, 1}, 300},
                    OwnPrintCase{"a_run_of_1999_last_cheque_300_dpi", {1999, 12, 31, 8639999, 1000}, 300},
                    OwnPrintCase{"a_run_of_2031_150_dpi", {2031, 6, 15, 2340000, 42}, 150},
                    // Each with a tile of dense reds, lighter than the reds fitted over the face.
                    OwnPrintCase{"noon_run_second_cheque_300_dpi", {2026, 12, 24, 4320000, 2}, 300},
                    OwnPrintCase{"a_run_of_1999_last_cheque_150_dpi", {1999, 12, 31, 8639999, 1000}, 150},
                    OwnPrintCase{"a_run_of_2008_300_dpi", {2008, 7, 23, 2485854, 747}, 300},
                    OwnPrintCase{"a_run_of_1992_150_dpi", {1992, 11, 19, 5198206, 195}, 150}),
    [](const testing::TestParamInfo<OwnPrintCase>& info) { return std::string(info.param.name); });

// Another reader, zbar's, reads the reference from a simulated photo too.
TEST(PaperCommandLine, ZbarReadsTheCodeFromAPhoto) {
    if (run("command -v zbarimg").status != 0) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    ChannelSettings settings = drawSettings(71, CaptureKind::photo);
    smallFrame(settings);
    const ChequeScreen screen = drawCheque(kWorkedExample);
    const WrittenCapture written =
        writeAndRead(printAndCapture(printPage(screen.pixels, screen.palette, kWorkedExample), 300, settings), "zbar");
    const Ran ran = run("zbarimg --quiet --raw -Sdisable -Sqrcode.enable " + written.path + " 2>/dev/null");
    EXPECT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.output, formatChequeReference(kWorkedExample) + "\n");
}

} // namespace
} // namespace channel
