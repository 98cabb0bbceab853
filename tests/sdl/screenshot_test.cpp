#include "devices/sdl/screenshot.h"

#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;

TEST(PicturesFolder, XdgUserDirFirstThenTheEnvironmentThenHome) {
    struct Case {
        const char* xdgUserDir;
        const char* xdgPicturesDir;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/home/ann/Bilder\n", "/elsewhere", "/home/ann", "/home/ann/Bilder"},
        {"", "/home/ann/Pictures", "/home/ann", "/home/ann/Pictures"},
        {"\n", nullptr, "/home/ann", "/home/ann"},
        {"", "", "/home/ann", "/home/ann"},
        {"", nullptr, nullptr, "."},
        {"/photos with spaces \n", nullptr, nullptr, "/photos with spaces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(choosePicturesFolder(c.xdgUserDir, c.xdgPicturesDir, c.home), c.folder);
    }
}

class SavePicture : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/cheque12-screenshot-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        image_ = std::make_unique<ScreenImage>();
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) image_->pixels[i] = std::uint8_t((i * 7 + i / kScreenWidth) % 16);
        for (int a = 0; a < kAttributeCount; ++a)
            image_->palette[a] = {std::uint8_t(a * 4), std::uint8_t(63 - a), std::uint8_t(a * 3 % 64)};
        now_.tm_year = 2026 - 1900, now_.tm_mon = 11, now_.tm_mday = 24;
        now_.tm_hour = 9, now_.tm_min = 5, now_.tm_sec = 7;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string save(const std::string& folder) {
        return savePicture(folder, image_->pixels, image_->palette, "2026-12-24T12:34:56.78/3", now_);
    }

    fs::path folder_;
    std::unique_ptr<ScreenImage> image_;
    std::tm now_{};
};

TEST_F(SavePicture, WritesTheExactIndexedPictureAndSaysWhere) {
    std::string line = save(folder_);
    fs::path expected = folder_ / "cheque12-2026-12-24-090507.png";
    EXPECT_EQ(line, "cheque12: picture saved as " + expected.string());
    auto read = readScreenPng(expected);
    ASSERT_TRUE(read.has_value()) << "not a 640 x 480 PNG with a 16-colour palette";
    EXPECT_TRUE(read->pixels == image_->pixels);
    for (int a = 0; a < kAttributeCount; ++a) {
        EXPECT_EQ(read->palette[a].red, image_->palette[a].red) << a;
        EXPECT_EQ(read->palette[a].green, image_->palette[a].green) << a;
        EXPECT_EQ(read->palette[a].blue, image_->palette[a].blue) << a;
    }
    // It names the cheque on the screen.
    PictureRead checked = readPictureToCheck(expected);
    ASSERT_TRUE(std::holds_alternative<PictureToCheck>(checked)) << std::get<std::string>(checked);
    EXPECT_EQ(std::get<PictureToCheck>(checked).reference, "2026-12-24T12:34:56.78/3");
}

TEST_F(SavePicture, NeverOverwritesAFile) {
    std::ofstream(folder_ / "cheque12-2026-12-24-090507.png") << "someone's file";
    std::set<std::string> lines;
    for (int i = 0; i < 3; ++i) lines.insert(save(folder_));
    EXPECT_EQ(lines, (std::set<std::string>{
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-2.png").string(),
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-3.png").string(),
                         "cheque12: picture saved as " + (folder_ / "cheque12-2026-12-24-090507-4.png").string()}));
    std::ifstream kept(folder_ / "cheque12-2026-12-24-090507.png");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "someone's file");
}

TEST_F(SavePicture, MakesAMissingFolder) {
    fs::path folder = folder_ / "Pictures" / "cheque12";
    EXPECT_EQ(save(folder), "cheque12: picture saved as " + (folder / "cheque12-2026-12-24-090507.png").string());
}

TEST_F(SavePicture, AFolderThatCannotBeWrittenGivesOneLine) {
    fs::path notAFolder = folder_ / "file";
    std::ofstream(notAFolder) << "x";
    std::string line = save(notAFolder);
    EXPECT_EQ(line.rfind("cheque12: cannot save the picture", 0), 0u) << line;
    EXPECT_NE(line.find(notAFolder.string()), std::string::npos) << line;
    EXPECT_NE(line.find("Not a directory"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(fs::file_size(notAFolder), 1u);
}

} // namespace
