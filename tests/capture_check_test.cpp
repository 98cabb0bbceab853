// The whole check of a capture: found, its code read, redrawn, judged, and said in one
// line, on photographs made up of the printed slip; and files handed in of every kind.
#include "paper/printed_code.h"
#include "paper/qr_encoding.h"
#include "screen_files/file_output.h"
#include "screen_files/png_image.h"
#include "tests/support/synthetic_capture.h"
#include "tests/synthetic_capture.h"
#include "tools/capture_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

// The fourth field counts hundredths of a second since midnight: 12:34:56.78 is 43200 + 2040 +
// 56.78 = 45296.78 seconds, so 4529678. The last is the cheque's place in the run.
const ChequeReference kCheque{2026, 12, 24, 4529678, 3};
// Spells out kCheque as the verdict line should name it, so the two constants must be changed
// together.
const char* const kNamed = "cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026";

// A phone's photograph of the slip printed from `printed` (the redraw, or an altered copy),
// with a code naming kCheque, or holding other text.
RgbImage photographed(const Framebuffer& printed, bool namesTheCheque = true) {
    synthetic::Scene scene;
    // 14 capture pixels a mm, turned 8 degrees and tilted 6, from a print at 97 percent of its
    // size and with no lens distortion: a mild view, since these tests are about the verdict and
    // not about finding the slip.
    scene.camera = {14.0, 8, 6, 0.97, 0, 400};
    scene.blurPixels = 0.7;
    std::optional<paper::QrModules> code =
        paper::encodeQrCode(namesTheCheque ? printedCodeText(kCheque, "") : "a shopping list");
    scene.qrSide = code->size;
    scene.qrModules = code->dark;
    return synthetic::photograph(scene, printed, synthetic::redrawn().palette).image;
}

TEST(CaptureCheck, ALineForEachOutcome) {
    // Bound as const, with the repainting done on a copy, so the cases that expect a genuine
    // verdict still photograph an untouched face.
    const Framebuffer& genuine = synthetic::redrawn().frames.back();
    // The figures' first digit (row 20, column 66) written over with the last's cell.
    Framebuffer repainted = genuine;
    for (int y = 19 * 16; y < 20 * 16; ++y)
        for (int x = 0; x < 8; ++x) repainted[y * kScreenWidth + 65 * 8 + x] = repainted[y * kScreenWidth + 70 * 8 + x];
    ChequeReference another = kCheque;
    another.place = 4;
    struct Case {
        const char* name;
        // A reference, not a copy: both framebuffers are declared before the table and must
        // outlive it.
        const Framebuffer& printed;
        bool namesTheCheque;
        std::optional<ChequeReference> given;
        // 0 for genuine, 1 for altered, 2 when nothing could be decided.
        int status;
        std::string line;
    };
    // A reference given by the caller stands in for a code that holds none, but does not override
    // one that does: if they disagree the capture is altered, and the line quotes the code's
    // reference in brackets and ends with the given one.
    const Case cases[] = {
        {"genuine", genuine, true, std::nullopt, 0, std::string("genuine: ") + kNamed + " (a capture, "},
        {"genuine, the reference given too", genuine, true, kCheque, 0, std::string("genuine: ") + kNamed},
        {"another code, the reference given", genuine, false, kCheque, 0, std::string("genuine: ") + kNamed},
        {"another code and no reference", genuine, false, std::nullopt, 2,
         "cannot check: the QR code does not hold a cheque's reference ("},
        {"the code names another cheque", genuine, true, another, 1,
         "altered: the printed code names another cheque (2026-12-24T12:34:56.78/3) - cheque 4 of the run"},
        {"a digit repainted", repainted, true, std::nullopt, 1,
         std::string("altered: the amount in figures (column 66 of row 20) - ") + kNamed},
    };
    for (const Case& test : cases) {
        // Only the start of the line is compared, as the genuine line goes on with details of the
        // capture. The last argument asks for no difference picture, so none may come back even
        // for the altered cases.
        CaptureVerdict verdict = checkCapture(photographed(test.printed, test.namesTheCheque), test.given, false);
        EXPECT_EQ(verdict.status, test.status) << test.name << ": " << verdict.line;
        EXPECT_TRUE(verdict.line.starts_with(test.line)) << test.name << ": " << verdict.line;
        EXPECT_FALSE(verdict.difference) << test.name;
    }
}

TEST(CaptureCheck, TheDifferencePictureShowsTheCaptureAndTheRedrawSideBySide) {
    CaptureVerdict verdict = checkCapture(photographed(synthetic::redrawn().frames.back()), std::nullopt, true);
    ASSERT_TRUE(verdict.difference);
    EXPECT_GT(verdict.difference->width, 2 * 584);
    // Three bytes a pixel with no row padding. The height is widened first so that the product is
    // worked out in std::size_t.
    EXPECT_EQ(verdict.difference->width * std::size_t(verdict.difference->height) * 3, verdict.difference->rgb.size());
}

class CaptureFiles : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's unique name over the six X's, so this has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/cheque12-capture-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = folder_ + "/" + name;
        EXPECT_EQ(writeFileWhole(path, bytes), "");
        return path;
    }
    std::string folder_;
};

TEST_F(CaptureFiles, JpegAndPngCapturesAreCheckedAndOtherFilesRefused) {
    // One photograph goes through both formats, so the JPEG case also shows that compression at
    // quality 92 does not turn a genuine cheque into an altered one.
    RgbImage photo = photographed(synthetic::redrawn().frames.back());
    CaptureVerdict jpeg = checkCaptureFile(file("photo.jpg", encodeJpeg(photo, 92)), std::nullopt, false);
    EXPECT_EQ(jpeg.status, 0) << jpeg.line;
    CaptureVerdict png = checkCaptureFile(file("photo.png", encodeColourPng(photo.width, photo.height, false, photo.rgb, "")),
                                          std::nullopt, false);
    EXPECT_EQ(png.status, 0) << png.line;
    CaptureVerdict text = checkCaptureFile(file("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'}), std::nullopt, false);
    EXPECT_EQ(text.status, 2);
    EXPECT_EQ(text.line, "cannot check: not a picture: neither a JPEG nor a PNG file");
}

} // namespace
