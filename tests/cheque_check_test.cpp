// The verifier's reading and comparison: pictures of a cheque in the forms people hand in,
// the alterations it must find and where it says they are, and the files it must refuse.
#include "screen_files/file_output.h"
#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"
#include "tools/cheque_check.h"
#include "tools/screen_run.h"
#include "tools/verify.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;

// 4529678 in the requests below is this same time of day counted in hundredths of a second: 12 h
// 34 min 56 s is 45296 s, and with .78 that makes 4529678. The digit after the slash is the place
// in the run, so this text names what drawn(3) draws.
const char* const kReference = "2026-12-24T12:34:56.78/3";

// Each pixel holds an attribute, an index into the palette and not a colour. Tests alter
// attributes here or, after colourOf, the colours themselves.
struct Cheque {
    Framebuffer pixels;
    Palette palette;
};

// Runs the program once for each place and keeps the result for the whole test process. Tests hold
// references to two places at once; that works because inserting into a std::map leaves references
// to its other elements valid. A run that does not end in RunScreens makes std::get throw.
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

// Spreads each 6-bit level over 8 bits, rounding down, and packs red, green and blue from the high
// byte to the low. Level 63 gives 255, and 32 gives 8160 / 63 = 129. Comparisons are exact, so
// another rounding here would make genuine pictures differ.
std::uint32_t colourOf(const Rgb6& c) {
    return std::uint32_t(c.red * 255 / 63) << 16 | std::uint32_t(c.green * 255 / 63) << 8 | c.blue * 255 / 63;
}

// The picture as RGB (or RGBA) bytes at a whole scale.
std::vector<std::uint8_t> colourBytes(const Cheque& cheque, int scale, bool alpha) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < kScreenHeight * scale; ++y)
        for (int x = 0; x < kScreenWidth * scale; ++x) {
            // Integer division gives every output pixel of a scale x scale square the same screen
            // pixel: at scale 2, output (201,101) reads screen pixel (100,50).
            std::uint32_t c = colourOf(cheque.palette[cheque.pixels[(y / scale) * kScreenWidth + x / scale]]);
            bytes.insert(bytes.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
            // Fully opaque, so the RGBA forms show the same colours as the RGB ones.
            if (alpha) bytes.push_back(255);
        }
    return bytes;
}

// Gives each test a fresh folder, removed with all it holds afterwards, so tests can count files
// in it and reuse names without meeting each other's.
class ChequeCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/cheque12-check-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes the bytes under a new numbered name, so one test can hold several pictures at once.
    // The name ends in .png whatever the bytes are; an empty string from writeFileWhole means
    // success.
    std::string file(const std::vector<std::uint8_t>& bytes) {
        std::string path = (folder_ / ("picture" + std::to_string(files_++) + ".png")).string();
        EXPECT_EQ(writeFileWhole(path, bytes), "");
        return path;
    }
    // For pictures that should be readable. A refusal given as a string is recorded as a test
    // failure, and an empty picture comes back so that the test goes on; a caller that indexes the
    // colours should check their number first.
    PictureToCheck read(const std::string& path) {
        PictureRead picture = readPictureToCheck(path);
        if (auto* wrong = std::get_if<std::string>(&picture)) ADD_FAILURE() << *wrong;
        return std::get_if<PictureToCheck>(&picture) ? std::get<PictureToCheck>(picture) : PictureToCheck{};
    }

    fs::path folder_;
    int files_ = 0;
};

// Every form must come down to one colour per screen pixel, equal to the drawn screen, with the
// scale it was enlarged by reported beside it.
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
        // Fatal, because the comparison that follows takes one colour for each screen pixel.
        ASSERT_EQ(picture.colours.size(), cheque.pixels.size());
        EXPECT_EQ(compareWithRedrawn(picture.colours, cheque.pixels, cheque.palette).count, 0);
    }
    // The first form was encoded with a reference and the last with an empty one; a picture
    // without a reference still reads, and its reference is then empty.
    EXPECT_EQ(read(file(forms[0].bytes)).reference, kReference);
    EXPECT_EQ(read(file(forms[4].bytes)).reference, "");
}

// A pixel of the screen that shows `attribute`, in the cheque area or out of it.
int pixelShowing(const Framebuffer& pixels, std::function<bool(int)> wanted, bool inChequeArea) {
    // Scans row by row and gives the index y * 640 + x of the first match, or -1 when there is
    // none, which callers must rule out before using it as an index. The edges of kChequeArea
    // count as inside.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            bool inside = x >= kChequeArea.left && x <= kChequeArea.right && y >= kChequeArea.top &&
                          y <= kChequeArea.bottom;
            if (inside == inChequeArea && wanted(pixels[y * kScreenWidth + x])) return y * kScreenWidth + x;
        }
    return -1;
}

// Each case spoils a copy of the cheque in one way, then checks which parts the comparison blames,
// the rectangle it reports and the picture it paints of the differences.
TEST_F(ChequeCheck, AlterationsAreFoundAndPlaced) {
    const Cheque& cheque = drawn(3);
    // The two sample pixels: attributes 1 to 7 are taken as the pattern's reds, searched inside
    // the cheque area, and attribute 15 as the frame, searched outside it.
    const int red = pixelShowing(cheque.pixels, [](int a) { return a >= 1 && a <= 7; }, true);
    const int frame = pixelShowing(cheque.pixels, [](int a) { return a == 15; }, false);
    ASSERT_GE(red, 0);
    ASSERT_GE(frame, 0);
    // The amount in figures stands at text row 20, column 62: nine cells of 8 x 16 from
    // (488,304). Its first digit is repainted as its last.
    const int figuresLeft = 61 * 8, figuresTop = 19 * 16;
    // Copies the ninth cell over the first: columns 552-559 onto 488-495, rows 304-319. It changes
    // something only where the two digits differ, which the check for a count above zero confirms.
    auto repaintFirstDigit = [&](Cheque& c) {
        for (int y = figuresTop; y < figuresTop + 16; ++y)
            for (int x = 0; x < 8; ++x)
                c.pixels[y * kScreenWidth + figuresLeft + x] = c.pixels[y * kScreenWidth + figuresLeft + 8 * 8 + x];
    };
    // alter works on attributes, before the palette is applied; alterColours works on the finished
    // colours and can make values that no attribute has. The three flags are the exact expected
    // answer, so a part blamed wrongly fails as much as one missed.
    struct Case {
        const char* name;
        std::function<void(Cheque&)> alter;
        std::function<void(std::vector<std::uint32_t>&)> alterColours; // after, on the colours
        bool pattern, details, frameOrTexts;
    };
    // The new red stays within 1 to 7: attribute 3 becomes 4, and 7 becomes 6 because 8 would
    // leave the reds. The alteration therefore cannot be told by an attribute foreign to the
    // pattern.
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
        // A copy for each case, since the cheque is shared by all tests through drawn() and
        // alterations must not add up.
        Cheque altered = cheque;
        if (c.alter) c.alter(altered);
        std::vector<std::uint32_t> colours;
        for (std::uint8_t a : altered.pixels) colours.push_back(colourOf(altered.palette[a]));
        if (c.alterColours) c.alterColours(colours);
        // The altered colours are compared with the unaltered screen; comparing with the altered
        // one would find nothing.
        Differences d = compareWithRedrawn(colours, cheque.pixels, cheque.palette);
        ASSERT_GT(d.count, 0);
        EXPECT_EQ(d.inPattern, c.pattern);
        EXPECT_EQ(d.inPrintedDetails, c.details);
        EXPECT_EQ(d.inFrameOrTexts, c.frameOrTexts);
        // The rectangle holds every marked pixel and is no larger than they need.
        long marked = 0;
        // Starts inside out, with left and top past the screen and right and bottom at -1, so the
        // first marked pixel sets all four sides and later ones only widen them.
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
        // Only the repainted digit may be marked, so the rectangle has to stay within its one
        // cell, columns 488 to 495.
        if (c.details) {
            EXPECT_GE(d.within.left, figuresLeft);
            EXPECT_LE(d.within.right, figuresLeft + 7);
        }
        // The difference picture shows the marks in magenta and nothing else in it.
        std::vector<std::uint8_t> rgb = differencePicture(colours, d);
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
            bool magenta = rgb[3 * i] == 255 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 255;
            // Checked in both directions: a marked pixel must be magenta and an unmarked one must
            // not be. The assertion is fatal so that a wrong picture stops at its first bad pixel
            // instead of reporting up to 307,200 of them.
            ASSERT_EQ(magenta, bool(d.marked[i])) << i;
        }
    }
    // One pixel: its own rectangle, and the line says so in the singular.
    Cheque one = cheque;
    one.pixels[red] = std::uint8_t(one.pixels[red] == 7 ? 6 : one.pixels[red] + 1);
    std::vector<std::uint32_t> colours;
    for (std::uint8_t a : one.pixels) colours.push_back(colourOf(one.palette[a]));
    Differences d = compareWithRedrawn(colours, cheque.pixels, cheque.palette);
    // Turns the index back into a column and a row; with a single pixel both corners of the
    // reported rectangle are this point.
    int x = red % kScreenWidth, y = red / kScreenWidth;
    EXPECT_EQ(alteredLine(d), "altered: 1 pixel differs, within (" + std::to_string(x) + "," + std::to_string(y) +
                                  ")-(" + std::to_string(x) + "," + std::to_string(y) + "), in the pattern");
}

// An enlarged picture counts only where each square is of one colour. Sampling one corner of the
// square would miss a change made in another.
TEST_F(ChequeCheck, AtAScaleASquareThatIsNotAllOneColourIsAChangedPixel) {
    const Cheque& cheque = drawn(3);
    std::vector<std::uint8_t> bytes = colourBytes(cheque, 2, false);
    // Screen pixel (100,50) is the square (200-201, 100-101); its bottom right is changed.
    std::size_t at = (std::size_t(101) * 1280 + 201) * 3;
    // Flips the top bit of the red byte, which changes it whatever it held. The other three pixels
    // of the square keep the right colour.
    bytes[at] ^= 0x80;
    PictureToCheck picture = read(file(encodeColourPng(1280, 960, false, bytes, kReference)));
    Differences d = compareWithRedrawn(picture.colours, cheque.pixels, cheque.palette);
    // Counted in screen pixels and not in pixels of the file, so the one spoilt square is one
    // difference.
    EXPECT_EQ(d.count, 1);
    EXPECT_TRUE(d.marked[50 * kScreenWidth + 100]);
}

// Places 2 and 3 come from the same seed and date, so only the place tells them apart. Their
// patterns must differ widely enough that a picture cannot pass under the neighbouring number.
TEST_F(ChequeCheck, TheRightPictureUnderAnotherPlaceInTheRunIsAltered) {
    const Cheque& third = drawn(3);
    const Cheque& second = drawn(2);
    std::vector<std::uint32_t> colours;
    for (std::uint8_t a : third.pixels) colours.push_back(colourOf(third.palette[a]));
    Differences d = compareWithRedrawn(colours, second.pixels, second.palette);
    EXPECT_GT(d.count, 1000);
    EXPECT_TRUE(d.inPattern);
}

// Refusals come in two kinds that callers treat differently: NotAScreen for files that may be
// something else than a screenshot, and a plain string for PNG files that are broken.
TEST_F(ChequeCheck, WhatCannotBeReadWholeIsRefusedWithItsReason) {
    const Cheque& cheque = drawn(3);
    const std::vector<std::uint8_t> good = encodeScreenPng(cheque.pixels, cheque.palette, kReference);
    ASSERT_GT(good.size(), 1000u);
    // Keeps the first `length` bytes, which must not exceed the size of the good file; the check
    // for over 1000 bytes covers the fixed lengths used below.
    auto cut = [&](std::size_t length) { return std::vector<std::uint8_t>(good.begin(), good.begin() + length); };
    std::vector<std::uint8_t> damaged = good;
    damaged[good.size() / 2] ^= 0x55; // inside the pixels: their checksum fails
    std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason; // the start of it
        bool notAScreen;    // a file that may yet be a photo or scan of a cheque on paper
    };
    // The cuts fall at different places in the format: after the 8-byte signature, inside the
    // header, which ends at byte 33, halfway, and just before the 12 bytes of the end chunk. The
    // sizes fail in different ways: 1280 x 961 is twice the width but not twice the height, and
    // 320 x 240 is smaller than the screen.
    const Case cases[] = {
        {"an empty file", {}, "not a PNG file", true},
        {"a text file", text, "not a PNG file", true},
        {"the signature alone", cut(8), "the file is damaged or cut short", false},
        {"cut in the header", cut(20), "the file is damaged or cut short", false},
        {"cut in the pixels", cut(good.size() / 2), "the file is damaged or cut short", false},
        {"cut before its end chunk", cut(good.size() - 12), "the file is damaged or cut short", false},
        {"a changed byte in the pixels", damaged, "the file is damaged or cut short", false},
        {"641 x 480", encodeColourPng(641, 480, false, std::vector<std::uint8_t>(641 * 480 * 3), ""),
         "641 x 480 is not the screen's 640 x 480", true},
        {"1280 x 961", encodeColourPng(1280, 961, false, std::vector<std::uint8_t>(1280 * 961 * 3), ""),
         "1280 x 961 is not the screen's 640 x 480", true},
        {"320 x 240", encodeColourPng(320, 240, false, std::vector<std::uint8_t>(320 * 240 * 3), ""),
         "320 x 240 is not the screen's 640 x 480", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder_ / "bad.png").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read. The same path serves every case, since opening it this way
        // empties the file first.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    std::streamsize(c.bytes.size()));
        PictureRead picture = readPictureToCheck(path);
        ASSERT_FALSE(std::holds_alternative<PictureToCheck>(picture));
        EXPECT_EQ(std::holds_alternative<NotAScreen>(picture), c.notAScreen);
        std::string reason = c.notAScreen ? std::get<NotAScreen>(picture).reason : std::get<std::string>(picture);
        // Only the start is compared, because a reason may go on with details, such as where in
        // the file the damage was met.
        EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
    }
    // A file not there, or a folder, which opens but is no file of any format.
    fs::create_directory(folder_ / "a folder.png");
    // Both readers must pass on the system's own reason. A missing file fails when opened, while a
    // folder fails only when read, so the second pair covers errors that come after a successful
    // open.
    for (const auto& [name, reason] : {std::pair{"no such file.png", "No such file or directory"},
                                       std::pair{"a folder.png", "Is a directory"}}) {
        PictureRead unread = readPictureToCheck((folder_ / name).string());
        ASSERT_TRUE(std::holds_alternative<std::string>(unread)) << name;
        EXPECT_EQ(std::get<std::string>(unread), reason);
        ColourPictureRead colours = readColourPicture((folder_ / name).string(), 1000000);
        ASSERT_TRUE(std::holds_alternative<std::string>(colours)) << name;
        EXPECT_EQ(std::get<std::string>(colours), reason);
    }
}

// Covers a failed write, a replacement, what is left in the folder and the permissions of the
// result.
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
    // Counts every entry of the folder, so it has to run before the file `plain` is created below;
    // at this point only picture.png may be there.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
    // As readable as any new file (not the temporary file's owner-only).
    fs::path plain = folder_ / "plain";
    std::ofstream(plain) << "x";
    // Compared with a file made the ordinary way and not with fixed bits, so the test holds under
    // any umask.
    EXPECT_EQ(fs::status(path).permissions(), fs::status(plain).permissions());
}

// The screen's pixels as the colours a PNG of it holds.
std::vector<std::uint32_t> coloursOf(const Framebuffer& pixels, const Palette& palette) {
    std::vector<std::uint32_t> colours;
    for (std::uint8_t a : pixels) colours.push_back(colourOf(palette[a]));
    return colours;
}

const ChequeReference kSecond{2026, 12, 24, 4529678, 2};

// Redrawn from the reference alone, once for the whole test process, and shared as const; the
// tests alter copies of frames and never this.
const ChequeRedrawn& redrawnSecond() {
    static const ChequeRedrawn redrawn = std::get<ChequeRedrawn>(redrawToCheck(kSecond));
    return redrawn;
}

// The second cheque's screen every 50 passes while its pattern grows, the finished one last.
const RunScreens& growingSecond() {
    static const RunScreens screens = [] {
        ScreenRequest request;
        request.cheque = kSecond;
        // Keeps a frame after passes 1, 51, 101 and so on, which gives the tests patterns stopped
        // at known points.
        request.passesPerFrame = 50;
        return std::get<RunScreens>(runToScreen(request));
    }();
    return screens;
}

// Says whether the 8 x 16 text cell around pixel i holds attribute 8 anywhere, the one taken here
// as printed ink. The divisions round down to the cell's corner: pixel (300,100) belongs to the
// cell at (296,96).
bool inTextCellWithInk(const Framebuffer& pixels, int i) {
    int left = i % kScreenWidth / 8 * 8, top = i / kScreenWidth / 16 * 16;
    for (int y = top; y < top + 16; ++y)
        for (int x = left; x < left + 8; ++x)
            if (pixels[y * kScreenWidth + x] == 8) return true;
    return false;
}

// A screenshot taken before the pattern is finished is no forgery. The matcher has to find by
// itself how far the drawing had come, from the colours alone.
TEST_F(ChequeCheck, APatternStillBeingDrawnIsGenuineWithThePassesItHolds) {
    const ChequeRedrawn& redrawn = redrawnSecond();
    const RunScreens& growing = growingSecond();
    ASSERT_GT(growing.frames.size(), 5u);
    // A frame every 50 passes from the first, and the finished screen.
    EXPECT_EQ(std::size_t((redrawn.passes + 49) / 50 + 1), growing.frames.size());
    int before = 0;
    // The last frame is left out, being the finished cheque, which is checked after the loop.
    for (std::size_t k = 0; k + 1 < growing.frames.size(); ++k) {
        SCOPED_TRACE("the frame after pass " + std::to_string(50 * k + 1));
        Match match = matchWithRedrawn(coloursOf(growing.frames[k], growing.palette), redrawn);
        EXPECT_EQ(match.differences.count, 0);
        EXPECT_FALSE(match.contactScreen);
        EXPECT_FALSE(match.complete);
        // The last pass that painted something the frame shows: never beyond the frame's.
        EXPECT_GT(match.passesShown, before);
        EXPECT_LE(match.passesShown, int(50 * k + 1));
        // Drawing again up to the reported pass must give exactly this frame, so the number is
        // tied to the pixels and not only to the bounds above.
        EXPECT_TRUE(drawnToPass(redrawn, match.passesShown) == growing.frames[k]);
        EXPECT_EQ(matchLine(kSecond, match), genuineLine(kSecond) + ", its pattern drawn to pass " +
                                                 std::to_string(match.passesShown) + " of " +
                                                 std::to_string(redrawn.passes));
        before = match.passesShown;
    }
    Match finished = matchWithRedrawn(coloursOf(growing.frames.back(), growing.palette), redrawn);
    EXPECT_TRUE(finished.complete);
    EXPECT_EQ(finished.differences.count, 0);
    EXPECT_EQ(matchLine(kSecond, finished), "genuine: cheque 2 of the run seeded at 12:34:56.78 on 24-12-2026");
}

// Builds each Match by hand, so the wording is checked without drawing anything, including numbers
// that no drawn cheque needs to have.
TEST(ChequeCheckLines, SayWhatThePictureShowsWithItsNumbersGrouped) {
    const ChequeReference cheque{2026, 12, 24, 4529678, 2};
    const std::string run = "the run seeded at 12:34:56.78 on 24-12-2026";
    Match partial;
    partial.complete = false;
    partial.passesShown = 612;
    partial.passes = 1705;
    // Copied from the partial one, so it keeps 612 of 1705: the altered line must also say which
    // stage of the pattern it was compared with.
    Match altered = partial;
    altered.differences.count = 3;
    altered.differences.within = {10, 20, 30, 40};
    altered.differences.inPattern = true;
    Match contact;
    contact.contactScreen = true;
    Match whole;
    whole.passesShown = whole.passes = 2293;
    const struct {
        Match match;
        std::string line;
    } cases[] = {
        {whole, "genuine: cheque 2 of " + run},
        {partial, "genuine: cheque 2 of " + run + ", its pattern drawn to pass 612 of 1,705"},
        {altered, "altered: 3 pixels differ, within (10,20)-(30,40), in the pattern (against its pattern drawn to "
                  "pass 612 of 1,705)"},
        {contact, "as drawn: the contact screen after cheque 2 of " + run + ", not a cheque"},
    };
    for (const auto& c : cases) EXPECT_EQ(matchLine(cheque, c.match), c.line);
}

// Here a half-drawn screen is compared straight with the finished one, without matching the pass.
// Pattern pixels that are missing inside cells with letters must still be put down to the pattern.
TEST_F(ChequeCheck, PixelsMissingFromThePatternAreThePatternsNotThePrintedDetails) {
    const RunScreens& growing = growingSecond();
    const Framebuffer& half = growing.frames[growing.frames.size() / 2];
    Differences d = compareWithRedrawn(coloursOf(half, growing.palette), growing.frames.back(), growing.palette);
    ASSERT_GT(d.count, 100);
    bool someInPrintedCells = false;
    // Looks for at least one difference that shares a cell with ink; without one, the checks that
    // follow would pass without testing the hard case.
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
        someInPrintedCells |= d.marked[i] && inTextCellWithInk(half, i);
    ASSERT_TRUE(someInPrintedCells) << "the case shows nothing: no missing pixel shares a cell with a letter";
    EXPECT_TRUE(d.inPattern);
    EXPECT_FALSE(d.inPrintedDetails);
    EXPECT_FALSE(d.inFrameOrTexts);
    // Takes the line from its last ", in " onwards, so it must end with the pattern and name
    // nothing after it.
    EXPECT_EQ(alteredLine(d).substr(alteredLine(d).rfind(", in ")), ", in the pattern");
}

// Being unfinished must not excuse an alteration: a pixel may be absent only if its pass is still
// to come, and present only if its pass is done.
TEST_F(ChequeCheck, WhatIsTakenFromOrAddedToAHalfDrawnPatternIsAltered) {
    const ChequeRedrawn& redrawn = redrawnSecond();
    const RunScreens& growing = growingSecond();
    const Framebuffer& half = growing.frames[growing.frames.size() / 2];
    const int shown = matchWithRedrawn(coloursOf(half, growing.palette), redrawn).passesShown;
    // Index of the first pixel whose pass number satisfies the condition, or -1 if none does; both
    // uses are checked before they index a frame.
    auto firstPaintedIn = [&](std::function<bool(int)> wanted) {
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            if (wanted(redrawn.paintedInPass[i])) return i;
        return -1;
    };
    const int early = firstPaintedIn([](int pass) { return pass == 1; });
    // More than 100 passes beyond the last one the half frame shows, so the pixel is far ahead of
    // the pattern's edge and cannot be taken for the next pass.
    const int late = firstPaintedIn([&](int pass) { return pass > shown + 100; });
    ASSERT_GE(early, 0);
    ASSERT_GE(late, 0);
    // The amount in figures, text row 20 from column 62: its first digit repainted as its last.
    auto repaintFirstDigit = [](Framebuffer& f) {
        for (int y = 19 * 16; y < 20 * 16; ++y)
            for (int x = 0; x < 8; ++x) f[y * kScreenWidth + 61 * 8 + x] = f[y * kScreenWidth + 69 * 8 + x];
    };
    const struct {
        const char* name;
        std::function<void(Framebuffer&)> alter;
        bool pattern, details;
    } cases[] = {
        {"one of the first pass's pixels taken away", [&](Framebuffer& f) { f[early] = 0; }, true, false},
        {"a pixel of a pass still to come added", [&](Framebuffer& f) { f[late] = redrawn.finished[late]; }, true, false},
        {"the amount's first figure repainted", repaintFirstDigit, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer altered = half;
        c.alter(altered);
        Match match = matchWithRedrawn(coloursOf(altered, growing.palette), redrawn);
        ASSERT_GT(match.differences.count, 0);
        EXPECT_FALSE(match.contactScreen);
        EXPECT_EQ(match.differences.inPattern, c.pattern);
        EXPECT_EQ(match.differences.inPrintedDetails, c.details);
        EXPECT_TRUE(matchLine(kSecond, match).starts_with("altered: "));
        // The line must name the stage it compared with, which shows that the alteration did not
        // push the matcher to the finished cheque.
        EXPECT_NE(matchLine(kSecond, match).find("(against its pattern drawn to pass "), std::string::npos);
    }
}

TEST_F(ChequeCheck, TheContactScreenIsAsDrawnNeverACheque) {
    ScreenRequest request;
    request.cheque = {2026, 12, 24, 4529678, 3};
    request.contact = true;
    RunScreens contact = std::get<RunScreens>(runToScreen(request));
    // Redrawn from the cheque's reference, with nothing said about the contact screen; the matcher
    // has to recognise it by itself.
    const ChequeRedrawn redrawn = std::get<ChequeRedrawn>(redrawToCheck(request.cheque));
    std::vector<std::uint32_t> colours = coloursOf(contact.frames.back(), contact.palette);
    Match match = matchWithRedrawn(colours, redrawn);
    EXPECT_TRUE(match.contactScreen);
    EXPECT_EQ(match.differences.count, 0);
    EXPECT_EQ(matchLine(request.cheque, match),
              "as drawn: the contact screen after cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026, not a cheque");
    // One pixel of it changed: the contact screen altered, nothing of a cheque's.
    colours[300 * kScreenWidth + 300] ^= 0x010101;
    match = matchWithRedrawn(colours, redrawn);
    EXPECT_TRUE(match.contactScreen);
    EXPECT_TRUE(match.differences.inContactScreen);
    EXPECT_FALSE(match.differences.inPattern || match.differences.inPrintedDetails);
    EXPECT_EQ(matchLine(request.cheque, match), "altered: 1 pixel differs, within (300,300)-(300,300), in the contact "
                                                "screen (compared with the contact screen after cheque 3)");
}

// The picture with chunks put in after its header, which ends at byte 33.
std::vector<std::uint8_t> withChunks(std::vector<std::uint8_t> png, const std::vector<std::vector<std::uint8_t>>& chunks) {
    // Inserts from the last chunk to the first, because each insertion at byte 33 pushes the
    // earlier ones back: for A and B, B goes in first, then A before it. The order matters to the
    // tests with two references.
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) png.insert(png.begin() + 33, chunk->begin(), chunk->end());
    return png;
}

// Each case adds text chunks to a picture that has no reference of its own, so whatever is read
// comes from those chunks.
TEST_F(ChequeCheck, TheReferenceIsReadFromEveryKindOfTextChunkWholeAndOnce) {
    const Cheque& cheque = drawn(3);
    const std::vector<std::uint8_t> unnamed = encodeScreenPng(cheque.pixels, cheque.palette, "");
    // The zero byte ends the keyword. It is added as a char, because a zero inside a literal would
    // end the string there.
    const std::string key = std::string("cheque12") + '\0';
    const std::string other = "2026-12-24T12:34:56.78/2";
    const struct {
        const char* name;
        std::vector<std::vector<std::uint8_t>> chunks;
        std::string reference; // or, for a picture refused, "!" and the reason
    } cases[] = {
        {"no text", {}, ""},
        {"tEXt", {pngChunk("tEXt", key + kReference)}, kReference},
        {"zTXt", {pngChunk("zTXt", key + '\0' + deflated(kReference))}, kReference},
        {"iTXt compressed", {pngChunk("iTXt", key + '\1' + '\0' + "en" + '\0' + '\0' + deflated(kReference))}, kReference},
        {"iTXt as it is", {pngChunk("iTXt", key + '\0' + '\0' + '\0' + '\0' + kReference)}, kReference},
        {"another keyword", {pngChunk("tEXt", std::string("cheque12x") + '\0' + other)}, ""},
        {"a 100 KB comment before it",
         {pngChunk("tEXt", std::string("Comment") + '\0' + std::string(100000, 'x')), pngChunk("tEXt", key + kReference)},
         kReference},
        {"twice the same", {pngChunk("tEXt", key + kReference), pngChunk("zTXt", key + '\0' + deflated(kReference))},
         kReference},
        {"two that disagree", {pngChunk("tEXt", key + kReference), pngChunk("tEXt", key + other)},
         "!the picture names two different cheques"},
        {"two that disagree, the second compressed",
         {pngChunk("tEXt", key + other), pngChunk("zTXt", key + '\0' + deflated(kReference))},
         "!the picture names two different cheques"},
        {"one too long to read", {pngChunk("tEXt", key + std::string(70000, '7'))},
         "!a chunk of over 64 KB was not read, and no other names a cheque"},
        {"compressed, but inflating to 100 KB", {pngChunk("zTXt", key + '\0' + deflated(std::string(100000, '7')))},
         "!its \"cheque12\" text does not read: damaged, or over 4 KB once inflated"},
        {"compressed, but damaged", {pngChunk("zTXt", key + '\0' + "not zlib")},
         "!its \"cheque12\" text does not read: damaged, or over 4 KB once inflated"},
        {"more after a zero byte", {pngChunk("tEXt", key + kReference + '\0' + "/2")},
         "!its \"cheque12\" text goes on after a zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureRead read = readPictureToCheck(file(withChunks(unnamed, c.chunks)));
        // A leading "!" marks an expected refusal, and the rest is compared in full with the
        // reason.
        if (c.reference.starts_with("!")) {
            ASSERT_TRUE(std::holds_alternative<std::string>(read));
            EXPECT_EQ(std::get<std::string>(read), c.reference.substr(1));
        } else {
            ASSERT_TRUE(std::holds_alternative<PictureToCheck>(read));
            EXPECT_EQ(std::get<PictureToCheck>(read).reference, c.reference);
        }
    }
}

// The file's text chunk claims 2^31 - 1 bytes and the file ends there: read in a child,
// whose peak memory is measured.
TEST_F(ChequeCheck, AChunkClaimingGigabytesIsRefusedInBoundedMemory) {
    std::vector<std::uint8_t> bytes = encodeScreenPng(drawn(3).pixels, drawn(3).palette, "");
    bytes.resize(33); // the signature and the header
    // The length 0x7fffffff and the type, with no data after them, make 33 + 4 + 4 = 41 bytes. A
    // reader that reserves the claimed length before reading would ask for 2 GB.
    bytes.insert(bytes.end(), {0x7f, 0xff, 0xff, 0xff, 't', 'E', 'X', 't'});
    ASSERT_EQ(bytes.size(), 41u);
    const std::string path = file(bytes);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // ru_maxrss is a peak that never falls, so memory used by earlier tests in the same
        // process could hide the growth. Measuring around the one call in a child leaves only what
        // the read adds.
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        PictureRead read = readPictureToCheck(path);
        getrusage(RUSAGE_SELF, &after);
        const std::string* reason = std::get_if<std::string>(&read);
        std::string report = std::to_string(after.ru_maxrss - before.ru_maxrss) + " " + (reason ? *reason : "read");
        ssize_t written = write(channel[1], report.data(), report.size());
        // _exit leaves without running exit handlers or flushing streams copied from the parent,
        // so the child cannot print the test output a second time.
        _exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    // The parent has to close its own write end; otherwise the loop below would never see the end
    // of the pipe and would wait for ever.
    close(channel[1]);
    std::string report;
    char buffer[256];
    // The leading :: is needed because the fixture's own read hides the system call.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, std::size_t(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    // stol stops at the space, so the number is taken from the front and the reason from after it.
    // Linux counts ru_maxrss in kilobytes, which makes the limit 64 MB.
    const long grownKilobytes = std::stol(report);
    EXPECT_LT(grownKilobytes, 64 * 1024) << "the chunk's length was allocated";
    EXPECT_EQ(report.substr(report.find(' ') + 1), "the file is damaged or cut short (it ends inside a chunk)");
}

// Text from a picture ends up on a terminal, where a carriage return and escape codes could erase
// the line and write a false verdict over it. Control bytes must therefore appear as \x0d or \x1b.
TEST_F(ChequeCheck, WhatAPictureSaysOfItselfIsShownEscapedAndCutShort) {
    const Cheque& cheque = drawn(3);
    const std::vector<std::uint8_t> unnamed = encodeScreenPng(cheque.pixels, cheque.palette, "");
    const std::string key = std::string("cheque12") + '\0';
    const std::string forged = file(withChunks(unnamed, {pngChunk("tEXt", key + "\r\x1b[2Kforged.png: genuine\x1b[8m")}));
    const std::string trailing =
        file(withChunks(unnamed, {pngChunk("tEXt", key + "2026-12-24T12:34:56.78/1\x1b[2K\rforged.png: genuine")}));
    // 60,000 bytes is under the 64 KB limit for a chunk, so the text is read and then refused for
    // its length, with only its first 32 characters quoted.
    const std::string huge = file(withChunks(unnamed, {pngChunk("tEXt", key + std::string(60000, '7'))}));
    const struct {
        std::string path;
        std::string verdict;
    } cases[] = {
        {forged, "cannot check: its reference '\\x0d\\x1b[2Kforged.png: genuine\\x1b[8m' does not read: the date "
                 "must be YYYY-MM-DD"},
        {trailing, "cannot check: its reference '2026-12-24T12:34:56.78/1\\x1b[2K\\x0dforged.png: genuine' does not "
                   "read: unexpected '\\x1b[2K\\x0dforged.png: genuine' at the end"},
        {huge, "cannot check: its reference '" + std::string(32, '7') + "...' is 60000 bytes long, longer than any cheque's"},
    };
    for (const auto& c : cases) {
        VerifyResult result = verifyFile(c.path, {});
        EXPECT_EQ(result.status, kCannotCheck);
        // The whole line is compared, so nothing raw from the picture can stand before or after
        // the escaped text.
        EXPECT_EQ(result.line, c.path + ": " + c.verdict);
    }
}

// The right size and a well-formed reference do not make a screenshot; the colours decide.
TEST_F(ChequeCheck, APhotoOfTheScreenSizeIsNoScreenshot) {
    // A fixed seed gives the same noise on every run. A random pixel hits one of 16 colours among
    // 16,777,216 about once in a million, so less than one of the 307,200 is expected to, and the
    // share shown is 100 %.
    std::mt19937 random(12);
    std::vector<std::uint8_t> noise(640 * 480 * 3);
    for (auto& byte : noise) byte = std::uint8_t(random());
    const std::string path = file(encodeColourPng(640, 480, false, noise, kReference));
    VerifyResult result = verifyFile(path, {});
    EXPECT_EQ(result.status, kCannotCheck);
#ifdef CHEQUE12_WITH_CAPTURE_CHECK
    // It goes to the capture check, which finds no printed cheque in it.
    EXPECT_EQ(result.line, path + ": cannot check: no cheque found") << result.line;
#else
    EXPECT_TRUE(result.line.starts_with(path + ": cannot check: 100 % of its pixels are none of the screen's 16 colours"))
        << result.line;
#endif
}

// Results must arrive in the order of the paths, with the same lines for any number of jobs,
// although files may finish in another order.
TEST_F(ChequeCheck, ManyFilesGetTheirLinesInTheOrderGivenWhateverTheJobs) {
    const Cheque& cheque = drawn(3);
    Cheque altered = cheque;
    // Flipping the lowest bit always gives a different attribute, so exactly one pixel is altered.
    altered.pixels[300 * kScreenWidth + 300] ^= 1;
    const std::string genuine = file(encodeScreenPng(cheque.pixels, cheque.palette, kReference));
    const std::string changed = file(encodeScreenPng(altered.pixels, altered.palette, kReference));
    const std::string unnamed = file(encodeScreenPng(cheque.pixels, cheque.palette, ""));
    const std::string missing = (folder_ / "missing.png").string();
    std::vector<std::string> paths;
    std::vector<int> statuses;
    for (int round = 0; round < 4; ++round) {
        paths.insert(paths.end(), {genuine, changed, unnamed, missing});
        statuses.insert(statuses.end(), {kGenuine, kAltered, kCannotCheck, kCannotCheck});
    }
    std::vector<std::string> linesOne;
    const std::thread::id caller = std::this_thread::get_id();
    // One job has to come first, since its lines become the standard for the others. With 16
    // paths, 3 jobs must share them out and 16 allow one each.
    for (int jobs : {1, 3, 16}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        std::vector<VerifyResult> results;
        verifyFiles(paths, {}, jobs, [&](const VerifyResult& result) {
            // The callback has to run on the calling thread, which is why it may append to
            // `results` without a lock.
            EXPECT_EQ(std::this_thread::get_id(), caller);
            results.push_back(result);
        });
        ASSERT_EQ(results.size(), paths.size());
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(results[i].status, statuses[i]) << results[i].line;
            EXPECT_TRUE(results[i].line.starts_with(paths[i] + ": ")) << results[i].line;
            // `failed` stays false even for a missing file: being unable to check a picture is an
            // ordinary result with its own status.
            EXPECT_FALSE(results[i].failed);
            EXPECT_EQ(results[i].line, verifyFile(paths[i], {}).line);
            lines.push_back(results[i].line);
        }
        if (jobs == 1) linesOne = lines;
        EXPECT_EQ(lines, linesOne);
    }
}

// The first three alternatives after the picture itself are other ways to the same file: a path
// with an extra ".", a hard link and a symbolic link. The copy has equal bytes but is another
// file, and a path that does not exist is the same as nothing.
TEST_F(ChequeCheck, SameFileFollowsLinksAndComparesTheFileNotItsName) {
    const std::string picture = file({1, 2, 3});
    const std::string copy = file({1, 2, 3});
    const std::string hard = (folder_ / "hard.png").string(), soft = (folder_ / "soft.png").string();
    ASSERT_EQ(link(picture.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(picture.c_str(), soft.c_str()), 0);
    const std::string dotted = (folder_ / "." / fs::path(picture).filename()).string();
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {picture, true}, {dotted, true}, {hard, true}, {soft, true}, {copy, false}, {(folder_ / "none.png").string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(sameFile(picture, c.other), c.same) << c.other;
}

} // namespace
