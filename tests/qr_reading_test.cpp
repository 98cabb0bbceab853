// The QR code beside the cheque, read from captures whose code has about four capture
// pixels a module (a reader left to itself needs more), and from none where there is none.
#define ZX_USE_UTF8 1
#include "paper/capture_geometry.h"
#include "paper/printed_cheque.h"
#include "tests/synthetic_capture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gtest/gtest.h>

namespace {

using namespace paper;

// The text printed and the text expected back. It goes into the code as it stands, and the
// reference after the # is the same one whose printed lines the page test lays out, so code and
// lines agree there.
const std::string kText = "https://cheque12.example/check#2026-12-24T12:34:56.78/3";

// A scene that carries the text as a QR code. Size 0 by 0 asks the writer for its smallest matrix,
// one cell a module, and margin 0 leaves out the quiet zone, so the matrix width is the number of
// modules a side. The modules are pushed row by row, x fastest, and module (x, y) is therefore
// entry y * qrSide + x.
synthetic::Scene sceneWithCode(const std::string& text) {
    ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).setEccLevel(2).encode(text, 0, 0);
    synthetic::Scene scene;
    scene.qrSide = code.width();
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x) scene.qrModules.push_back(code.get(x, y));
    return scene;
}

struct QrCase {
    const char* name;
    synthetic::Camera camera;
    double blurPixels;
};

// 300 / 25.4 turns 300 dots an inch into about 11.8 pixels a millimetre; the two photographs have
// 7.0 and 5.9, so their modules cover far fewer pixels than the scan's.
const QrCase kCodes[] = {
    {"scan_300dpi", {300 / 25.4, 0.5, 0, 1.0, 0, 1e6}, 0.7},
    {"photo_turned_and_tilted", {7.0, 127, 20, 1.0, 0, 300}, 0.9},
    {"smallest_photo", {5.9, 200, 10, 0.96, 0, 300}, 0.8},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QrCase. Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const QrCase& test, std::ostream* out) { *out << test.name; }

class QrCodes : public testing::TestWithParam<QrCase> {};

TEST_P(QrCodes, ReadWithTheGeometry) {
    synthetic::Scene scene = sceneWithCode(kText);
    scene.camera = GetParam().camera;
    scene.blurPixels = GetParam().blurPixels;
    synthetic::Capture capture = synthetic::photograph(scene, synthetic::redrawn().frames.back(), synthetic::redrawn().palette);
    auto found = findSlip(capture.image);
    // The message is evaluated just when the assertion fails, which is when the variant holds the
    // reason as a string. A failure also leaves the test here, so the std::get below finds a
    // geometry.
    ASSERT_TRUE(std::holds_alternative<CaptureGeometry>(found)) << std::get<std::string>(found);
    EXPECT_EQ(readQrCode(capture.image, &std::get<CaptureGeometry>(found)), kText);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Captures, QrCodes, testing::ValuesIn(kCodes),
                         [](const testing::TestParamInfo<QrCase>& info) { return std::string(info.param.name); });

// With a null geometry the reader has to find the code in the whole image by itself, hence the
// flat scan at 300 dots an inch.
TEST(QrCode, ReadWithoutGeometryFromALargeEnoughCapture) {
    synthetic::Scene scene = sceneWithCode(kText);
    scene.camera = {300 / 25.4, 0, 0, 1.0, 0, 1e6};
    synthetic::Capture capture = synthetic::photograph(scene, synthetic::redrawn().frames.back(), synthetic::redrawn().palette);
    EXPECT_EQ(readQrCode(capture.image, nullptr), kText);
}

TEST(QrCode, NoneWhereNoneIsPrinted) {
    synthetic::Scene scene;
    scene.camera = {7.0, 0, 0, 1.0, 0, 300};
    synthetic::Capture capture = synthetic::photograph(scene, synthetic::redrawn().frames.back(), synthetic::redrawn().palette);
    auto found = findSlip(capture.image);
    // The slip must be found even without a code, so that the empty answer below comes from the
    // reading and not from a missing geometry.
    ASSERT_TRUE(std::holds_alternative<CaptureGeometry>(found)) << std::get<std::string>(found);
    EXPECT_EQ(readQrCode(capture.image, &std::get<CaptureGeometry>(found)), std::nullopt);
    // Degenerate images, a single black pixel and no pixels at all, must also give no text rather
    // than fail.
    EXPECT_EQ(readQrCode(RgbImage{1, 1, {0, 0, 0}}, nullptr), std::nullopt);
    EXPECT_EQ(readQrCode(RgbImage{}, nullptr), std::nullopt);
}

} // namespace

namespace {

// The page as the print lays it out and rasterises it, taken as a flat scan at the
// raster's own resolution: the map found is the print's, and the code reads.
TEST(PrintedPage, FoundWhereThePrintPutsItAndItsCodeRead) {
    ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).setEccLevel(2).encode(kText, 0, 0);
    paper::QrModules code{matrix.width(), {}};
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x) code.dark.push_back(matrix.get(x, y));
    const RunScreens& screens = synthetic::redrawn();
    std::vector<std::string> lines = paper::printedTextLines("2026-12-24T12:34:56.78/3");
    paper::PrintedPage page = paper::layOutPage(paper::chequeAreaOf(screens.frames.back(), screens.palette), code, lines, paper::kA4);
    // Rasterising, mapping the true points and turning pixels into millimetres must all use this
    // one resolution.
    const double dpi = 300;
    RgbImage scan = paper::rasterisePage(page, dpi);

    auto found = paper::findSlip(scan);
    ASSERT_TRUE(std::holds_alternative<paper::CaptureGeometry>(found)) << std::get<std::string>(found);
    paper::CaptureGeometry geometry =
        paper::refineOnCheque(scan, std::get<paper::CaptureGeometry>(found), screens.frames.back(), screens.palette);
    double worst = 0;
    // Compares the two maps on a grid of 31 by 13 points, 403 in all, with the cheque's edges and
    // corners included.
    for (int j = 0; j <= 12; ++j)
        for (int i = 0; i <= 30; ++i) {
            paper::SlipPoint p{paper::kChequeWidthMm * i / 30, paper::kChequeHeightMm * j / 12};
            paper::SlipPoint truth = paper::slipToRaster(page, dpi, p);
            paper::CapturePoint got = geometry.toCapture(p);
            // The distance in pixels becomes millimetres: at 300 dots an inch the 0.05 mm allowed
            // below is about 0.59 of a pixel.
            worst = std::max(worst, std::hypot(truth.x - got.x, truth.y - got.y) * 25.4 / dpi);
        }
    std::printf("the print's own raster at %.0f dpi: worst error %.3f mm, residual %.3f mm\n", dpi, worst, geometry.residualMm);
    EXPECT_LT(worst, 0.05);
    EXPECT_EQ(paper::readQrCode(scan, &geometry), kText);
}

} // namespace
