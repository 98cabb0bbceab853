// The verifier's reading and comparison: pictures of a cheque in the forms people hand in,
// the alterations it must find and where it says they are, and the files it must refuse.
#include "screen_files/file_output.h"
#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"
#include "tools/cheque_check.h"
#include "tools/screen_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

namespace fs = std::filesystem;

const char* const kReference = "2026-12-24T12:34:56.78/3";

struct Cheque {
    Framebuffer pixels;
    Palette palette;
};

const Cheque& drawn(int place) {
    static std::map<int, Cheque> cheques;
    if (!cheques.count(place)) {
        ScreenRequest request;
        request.cheque = {2026, 12, 24, 4529678, place};
        auto screens = std::get<RunScreens>(runToScreen(request));
        cheques[place] = {screens.frames.back(), screens.palette};
    }
    return cheques[place];
}

std::uint32_t colourOf(const Rgb6& c) {
    return std::uint32_t(c.red * 255 / 63) << 16 | std::uint32_t(c.green * 255 / 63) << 8 | c.blue * 255 / 63;
}

// The picture as RGB (or RGBA) bytes at a whole scale.
std::vector<std::uint8_t> colourBytes(const Cheque& cheque, int scale, bool alpha) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < kScreenHeight * scale; ++y)
        for (int x = 0; x < kScreenWidth * scale; ++x) {
            std::uint32_t c = colourOf(cheque.palette[cheque.pixels[(y / scale) * kScreenWidth + x / scale]]);
            bytes.insert(bytes.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
            if (alpha) bytes.push_back(255);
        }
    return bytes;
}

class ChequeCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/cheque12-check-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string file(const std::vector<std::uint8_t>& bytes) {
        std::string path = (folder_ / ("picture" + std::to_string(files_++) + ".png")).string();
        EXPECT_EQ(writeFileWhole(path, bytes), "");
        return path;
    }
    PictureToCheck read(const std::string& path) {
        PictureRead picture = readPictureToCheck(path);
        if (auto* wrong = std::get_if<std::string>(&picture)) ADD_FAILURE() << *wrong;
        return std::get_if<PictureToCheck>(&picture) ? std::get<PictureToCheck>(picture) : PictureToCheck{};
    }

    fs::path folder_;
    int files_ = 0;
};

TEST_F(ChequeCheck, AGenuinePictureMatchesInEveryFormItIsHandedIn) {
    const Cheque& cheque = drawn(3);
    struct Form {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int scale;
    };
    const Form forms[] = {
        {"indexed", encodeScreenPng(cheque.pixels, cheque.palette, kReference), 1},
        {"RGB", encodeColourPng(640, 480, false, colourBytes(cheque, 1, false), kReference), 1},
        {"RGBA", encodeColourPng(640, 480, true, colourBytes(cheque, 1, true), kReference), 1},
        {"RGB at 2x", encodeColourPng(1280, 960, false, colourBytes(cheque, 2, false), kReference), 2},
        {"RGBA at 3x", encodeColourPng(1920, 1440, true, colourBytes(cheque, 3, true), ""), 3},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        PictureToCheck picture = read(file(form.bytes));
        EXPECT_EQ(picture.scale, form.scale);
        ASSERT_EQ(picture.colours.size(), cheque.pixels.size());
        EXPECT_EQ(compareWithRedrawn(picture.colours, cheque.pixels, cheque.palette).count, 0);
    }
    EXPECT_EQ(read(file(forms[0].bytes)).reference, kReference);
    EXPECT_EQ(read(file(forms[4].bytes)).reference, "");
}

// A pixel of the screen that shows `attribute`, in the cheque area or out of it.
int pixelShowing(const Framebuffer& pixels, std::function<bool(int)> wanted, bool inChequeArea) {
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            bool inside = x >= kChequeArea.left && x <= kChequeArea.right && y >= kChequeArea.top &&
                          y <= kChequeArea.bottom;
            if (inside == inChequeArea && wanted(pixels[y * kScreenWidth + x])) return y * kScreenWidth + x;
        }
    return -1;
}

TEST_F(ChequeCheck, AlterationsAreFoundAndPlaced) {
    const Cheque& cheque = drawn(3);
    const int red = pixelShowing(cheque.pixels, [](int a) { return a >= 1 && a <= 7; }, true);
    const int frame = pixelShowing(cheque.pixels, [](int a) { return a == 15; }, false);
    ASSERT_GE(red, 0);
    ASSERT_GE(frame, 0);
    // The amount in figures stands at text row 20, column 62: nine cells of 8 x 16 from
    // (488,304). Its first digit is repainted as its last.
    const int figuresLeft = 61 * 8, figuresTop = 19 * 16;
    auto repaintFirstDigit = [&](Cheque& c) {
        for (int y = figuresTop; y < figuresTop + 16; ++y)
            for (int x = 0; x < 8; ++x)
                c.pixels[y * kScreenWidth + figuresLeft + x] = c.pixels[y * kScreenWidth + figuresLeft + 8 * 8 + x];
    };
    struct Case {
        const char* name;
        std::function<void(Cheque&)> alter;
        std::function<void(std::vector<std::uint32_t>&)> alterColours; // after, on the colours
        bool pattern, details, frameOrTexts;
    };
    const Case cases[] = {
        {"one pattern pixel in another red",
         [&](Cheque& c) { c.pixels[red] = std::uint8_t(c.pixels[red] == 7 ? 6 : c.pixels[red] + 1); }, nullptr,
         true, false, false},
        {"the amount's first figure repainted", repaintFirstDigit, nullptr, false, true, false},
        {"a frame pixel a level lighter than the palette's", nullptr,
         [&](std::vector<std::uint32_t>& c) { c[frame] -= 1; }, false, false, true},
        {"a see-through pixel in the pattern", nullptr,
         [&](std::vector<std::uint32_t>& c) { c[red] = kNoOneColour; }, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cheque altered = cheque;
        if (c.alter) c.alter(altered);
        std::vector<std::uint32_t> colours;
        for (std::uint8_t a : altered.pixels) colours.push_back(colourOf(altered.palette[a]));
        if (c.alterColours) c.alterColours(colours);
        Differences d = compareWithRedrawn(colours, cheque.pixels, cheque.palette);
        ASSERT_GT(d.count, 0);
        EXPECT_EQ(d.inPattern, c.pattern);
        EXPECT_EQ(d.inPrintedDetails, c.details);
        EXPECT_EQ(d.inFrameOrTexts, c.frameOrTexts);
        // The rectangle holds every marked pixel and is no larger than they need.
        long marked = 0;
        PixelRect box{kScreenWidth, kScreenHeight, -1, -1};
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
            if (!d.marked[i]) continue;
            ++marked;
            box = {std::min(box.left, i % kScreenWidth), std::min(box.top, i / kScreenWidth),
                   std::max(box.right, i % kScreenWidth), std::max(box.bottom, i / kScreenWidth)};
        }
        EXPECT_EQ(marked, d.count);
        EXPECT_EQ(box.left, d.within.left);
        EXPECT_EQ(box.top, d.within.top);
        EXPECT_EQ(box.right, d.within.right);
        EXPECT_EQ(box.bottom, d.within.bottom);
        if (c.details) {
            EXPECT_GE(d.within.left, figuresLeft);
            EXPECT_LE(d.within.right, figuresLeft + 7);
        }
        // The difference picture shows the marks in magenta and nothing else in it.
        std::vector<std::uint8_t> rgb = differencePicture(colours, d);
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
            bool magenta = rgb[3 * i] == 255 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 255;
            ASSERT_EQ(magenta, bool(d.marked[i])) << i;
        }
    }
    // One pixel: its own rectangle, and the line says so in the singular.
    Cheque one = cheque;
    one.pixels[red] = std::uint8_t(one.pixels[red] == 7 ? 6 : one.pixels[red] + 1);
    std::vector<std::uint32_t> colours;
    for (std::uint8_t a : one.pixels) colours.push_back(colourOf(one.palette[a]));
    Differences d = compareWithRedrawn(colours, cheque.pixels, cheque.palette);
    int x = red % kScreenWidth, y = red / kScreenWidth;
    EXPECT_EQ(alteredLine(d), "altered: 1 pixel differs, within (" + std::to_string(x) + "," + std::to_string(y) +
                                  ")-(" + std::to_string(x) + "," + std::to_string(y) + "), in the pattern");
}

TEST_F(ChequeCheck, AtAScaleASquareThatIsNotAllOneColourIsAChangedPixel) {
    const Cheque& cheque = drawn(3);
    std::vector<std::uint8_t> bytes = colourBytes(cheque, 2, false);
    // Screen pixel (100,50) is the square (200-201, 100-101); its bottom right is changed.
    std::size_t at = (std::size_t(101) * 1280 + 201) * 3;
    bytes[at] ^= 0x80;
    PictureToCheck picture = read(file(encodeColourPng(1280, 960, false, bytes, kReference)));
    Differences d = compareWithRedrawn(picture.colours, cheque.pixels, cheque.palette);
    EXPECT_EQ(d.count, 1);
    EXPECT_TRUE(d.marked[50 * kScreenWidth + 100]);
}

TEST_F(ChequeCheck, TheRightPictureUnderAnotherPlaceInTheRunIsAltered) {
    const Cheque& third = drawn(3);
    const Cheque& second = drawn(2);
    std::vector<std::uint32_t> colours;
    for (std::uint8_t a : third.pixels) colours.push_back(colourOf(third.palette[a]));
    Differences d = compareWithRedrawn(colours, second.pixels, second.palette);
    EXPECT_GT(d.count, 1000);
    EXPECT_TRUE(d.inPattern);
}

TEST_F(ChequeCheck, WhatCannotBeReadWholeIsRefusedWithItsReason) {
    const Cheque& cheque = drawn(3);
    const std::vector<std::uint8_t> good = encodeScreenPng(cheque.pixels, cheque.palette, kReference);
    ASSERT_GT(good.size(), 1000u);
    auto cut = [&](std::size_t length) { return std::vector<std::uint8_t>(good.begin(), good.begin() + length); };
    std::vector<std::uint8_t> damaged = good;
    damaged[good.size() / 2] ^= 0x55; // inside the pixels: their checksum fails
    std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason; // the start of it
    };
    const Case cases[] = {
        {"an empty file", {}, "not a PNG file"},
        {"a text file", text, "not a PNG file"},
        {"the signature alone", cut(8), "the file is damaged or cut short"},
        {"cut in the header", cut(20), "the file is damaged or cut short"},
        {"cut in the pixels", cut(good.size() / 2), "the file is damaged or cut short"},
        {"cut before its end chunk", cut(good.size() - 12), "the file is damaged or cut short"},
        {"a changed byte in the pixels", damaged, "the file is damaged or cut short"},
        {"641 x 480", encodeColourPng(641, 480, false, std::vector<std::uint8_t>(641 * 480 * 3), ""),
         "641 x 480 is not the screen's 640 x 480"},
        {"1280 x 961", encodeColourPng(1280, 961, false, std::vector<std::uint8_t>(1280 * 961 * 3), ""),
         "1280 x 961 is not the screen's 640 x 480"},
        {"320 x 240", encodeColourPng(320, 240, false, std::vector<std::uint8_t>(320 * 240 * 3), ""),
         "320 x 240 is not the screen's 640 x 480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder_ / "bad.png").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    std::streamsize(c.bytes.size()));
        PictureRead picture = readPictureToCheck(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(picture));
        EXPECT_TRUE(std::get<std::string>(picture).starts_with(c.reason)) << std::get<std::string>(picture);
    }
    PictureRead missing = readPictureToCheck((folder_ / "no such file.png").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
}

TEST_F(ChequeCheck, AFileIsWrittenWholeOrTheOneBeforeIsKept) {
    fs::path path = folder_ / "picture.png";
    std::ofstream(path) << "the picture before";
    // A folder that is not there: the reason, and nothing left behind.
    EXPECT_EQ(writeFileWhole((folder_ / "missing" / "picture.png").string(), std::vector<std::uint8_t>{1, 2}),
              "No such file or directory");
    EXPECT_EQ(writeFileWhole(path.string(), std::vector<std::uint8_t>{'n', 'e', 'w'}), "");
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "new");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
    // As readable as any new file (not the temporary file's owner-only).
    fs::path plain = folder_ / "plain";
    std::ofstream(plain) << "x";
    EXPECT_EQ(fs::status(path).permissions(), fs::status(plain).permissions());
}

} // namespace
