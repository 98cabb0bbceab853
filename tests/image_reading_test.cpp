// Reading capture files: whatever the bytes, a picture or one line, never a crash, and no
// allocation larger than the header's honest size allows.
#include "paper/image_reading.h"
#include "screen_files/file_output.h"
#include "screen_files/png_image.h"
#include "tests/support/synthetic_capture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <random>

namespace {

// Gives each test a fresh folder with one capture path in it. The file itself does not exist until
// read() writes it, and each further read() in a test replaces its bytes.
class CaptureReading : public testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/cheque12-reading-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        path_ = std::string(name) + "/capture";
    }
    // Removes the folder made by mkdtemp, the parent of path_, together with the capture in it.
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(path_).parent_path()); }
    // Takes the bytes through a real file, as a user's capture would come. The write is checked
    // with EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one.
    std::variant<RgbImage, std::string> read(const std::vector<std::uint8_t>& bytes) {
        EXPECT_EQ(writeFileWhole(path_, bytes), "");
        return paper::readCaptureFile(path_);
    }
    std::string path_;
};

// Fills the bytes with a sequence from 0 to 250 that repeats only after 251 of them, since 7 and
// 251 share no factor. Neighbouring bytes differ, so a shifted or swapped channel would show in an
// exact comparison.
RgbImage gradient(int width, int height) {
    RgbImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = std::uint8_t(i * 7 % 251);
    return image;
}

// The form an error message must have: some text, and no line break in it.
bool oneLine(const std::string& line) { return !line.empty() && line.find('\n') == std::string::npos; }

// JPEG is lossy, so only its size is compared. PNG is lossless and must give back the very same
// bytes.
TEST_F(CaptureReading, JpegAndPngReadAsRgb) {
    RgbImage image = gradient(64, 48);
    auto jpeg = read(encodeJpeg(image, 95));
    // The message part runs only when the check fails, and then the variant holds the string, so
    // this std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<RgbImage>(jpeg)) << std::get<std::string>(jpeg);
    EXPECT_EQ(std::get<RgbImage>(jpeg).width, 64);
    EXPECT_EQ(std::get<RgbImage>(jpeg).height, 48);
    auto png = read(encodeColourPng(64, 48, false, image.rgb, ""));
    ASSERT_TRUE(std::holds_alternative<RgbImage>(png)) << std::get<std::string>(png);
    EXPECT_EQ(std::get<RgbImage>(png).rgb, image.rgb);
}

TEST_F(CaptureReading, CutOrCorruptFilesGiveOneLine) {
    const std::vector<std::uint8_t> jpeg = encodeJpeg(gradient(160, 120), 80);
    const RgbImage small = gradient(40, 30);
    const std::vector<std::uint8_t> png = encodeColourPng(small.width, small.height, false, small.rgb, "");
    // Cuts are sampled more thinly as they grow: each length up to 16, then steps of 2 from 16, of
    // 3 from about 32 and so on. Length 0, the empty file, is among them.
    for (const auto* whole : {&jpeg, &png}) {
        // Every cut short of the whole file is refused.
        for (std::size_t length = 0; length + 1 < whole->size(); length += 1 + length / 16) {
            auto result = read(std::vector<std::uint8_t>(whole->begin(), whole->begin() + std::ptrdiff_t(length)));
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << "cut at " << length;
            EXPECT_TRUE(oneLine(std::get<std::string>(result))) << std::get<std::string>(result);
        }
        // Random bytes changed: a picture of the right size, or one line.
        std::mt19937 random(5);
        // The fixed seed repeats the same damage in each run, so a failure can be reproduced. A
        // trial writes 1 to 8 random bytes, and a write may hit the same place twice or leave the
        // old value.
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<std::uint8_t> bytes = *whole;
            for (int k = 0; k < 1 + trial % 8; ++k) bytes[random() % bytes.size()] = std::uint8_t(random());
            auto result = read(bytes);
            // Damage may still leave a readable picture, so either outcome is accepted. The bound
            // is unsigned because 65535 x 65535 = 4294836225 fits 32 unsigned bits but would
            // overflow a signed int.
            if (auto* line = std::get_if<std::string>(&result)) EXPECT_TRUE(oneLine(*line)) << *line;
            else EXPECT_LE(std::size_t(std::get<RgbImage>(result).width) * std::get<RgbImage>(result).height, 65535u * 65535u);
        }
    }
}

// A PNG header claiming width x height, its checksum right, and nothing after.
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
    // The eight signature bytes, then the length of the chunk's data as a big-endian 13: four
    // bytes each for width and height, and the five added below.
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    // Type and data are gathered apart from the length, because a PNG checksum covers those two
    // and not the length.
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(v >> shift));
    // Eight bits a channel, colour type 2 (RGB), the standard compression and filter methods, and
    // no interlacing.
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    std::uint32_t crc = std::uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(crc >> shift));
    return bytes;
}

TEST_F(CaptureReading, HugeHeadersAreRefusedBeforeAnyAllocation) {
    auto png = read(pngHeader(1'000'000, 1'000'000));
    ASSERT_TRUE(std::holds_alternative<std::string>(png));
    EXPECT_EQ(std::get<std::string>(png), "the picture is 1000000 x 1000000 pixels; the largest taken is 100 megapixels");
    // A JPEG's frame header near its largest, 60000 x 60000.
    std::vector<std::uint8_t> jpeg = encodeJpeg(gradient(16, 16), 90);
    // Looks for the marker of a baseline (c0) or progressive (c2) frame header. After the marker
    // come two bytes of length and one of precision, so height starts at i + 5 and width at i + 7.
    // The loop's bound keeps these writes inside the file.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
            // 0xea60 is 234 * 256 + 96 = 60000, high byte first, written to both height and width.
            jpeg[i + 5] = jpeg[i + 7] = 0xea, jpeg[i + 6] = jpeg[i + 8] = 0x60;
            break;
        }
    auto large = read(jpeg);
    ASSERT_TRUE(std::holds_alternative<std::string>(large));
    EXPECT_EQ(std::get<std::string>(large), "the picture is 60000 x 60000 pixels; the largest taken is 100 megapixels");
}

// An empty file and one of another image format get the same answer, while a path that cannot be
// read is named along with the system's reason.
TEST_F(CaptureReading, OtherBytesAreNotAPicture) {
    for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}}) {
        auto result = read(bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), "not a picture: neither a JPEG nor a PNG file");
    }
    auto missing = paper::readCaptureFile("/nonexistent/capture.jpg");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "cannot read /nonexistent/capture.jpg: No such file or directory");
    // Linux lets a folder be opened for reading and fails only when it is read, so this reaches a
    // different failure from the missing file above.
    auto folder = paper::readCaptureFile("/");
    ASSERT_TRUE(std::holds_alternative<std::string>(folder));
    EXPECT_EQ(std::get<std::string>(folder), "cannot read /: Is a directory");
}

} // namespace
