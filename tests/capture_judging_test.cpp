// The judging of straightened captures: genuine ones through every kind of print and
// camera the channel gives must be genuine, every alteration must be found in its region,
// and captures that cannot show an alteration must say why.
#include "cheque/screen_layout.h"
#include "display/font.h"
#include "paper/capture_judging.h"
#include "tests/support/synthetic_capture.h"
#include "tools/screen_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using paper::Judgement;
using paper::Region;
using paper::Verdict;

struct Cheque {
    Framebuffer pixels;
    Palette palette;
};

// Draws each cheque of the run once and keeps it, as many tests ask for the same ones. A std::map
// leaves references to its elements valid when others are inserted, which matters because one
// alteration calls drawn(4) while its test still holds drawn(3).
const Cheque& drawn(int place) {
    static std::map<int, Cheque> cheques;
    if (!cheques.count(place)) {
        ScreenRequest request;
        request.cheque = {2026, 12, 24, 4529678, place};
        // If runToScreen answers with anything but screens, std::get throws and the calling test
        // fails here instead of judging an empty cheque.
        auto screens = std::get<RunScreens>(runToScreen(request));
        cheques[place] = {screens.frames.back(), screens.palette};
    }
    return cheques[place];
}

// No bounds check: callers must keep x and y on the screen, since an x past the right edge would
// land in the next row.
std::uint8_t& at(Framebuffer& f, int x, int y) { return f[std::size_t(y) * kScreenWidth + x]; }

// A text cell's top left pixel on the screen.
int cellX(int column) { return 8 * (column - 1); }
// Cells are 8 x 16 pixels and counted from 1, so column 66 of row 20 has its top left pixel at
// (520, 304).
int cellY(int row) { return 16 * (row - 1); }

// The alterations, each made on the picture as a forger would on the paper.
void swapCells(Framebuffer& f, int row, int columnA, int columnB) {
    // Whole cells change places, ground and any pattern dots included, not just the ink of the
    // letters.
    for (int y = cellY(row); y < cellY(row) + 16; ++y)
        for (int dx = 0; dx < 8; ++dx) std::swap(at(f, cellX(columnA) + dx, y), at(f, cellX(columnB) + dx, y));
}
// The letter in a cell rubbed out to the ground and another written over it.
void rewriteCell(Framebuffer& f, int row, int column, unsigned char character, std::uint8_t ink = colour::kBlack) {
    const Glyph& glyph = kFontGlyphs[character];
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
            // Rubbing out comes before writing, pixel by pixel, so a pixel shared by the old and
            // new letters ends as ink. Pixels that are neither old ink nor new keep what they had,
            // pattern dots included. The top bit of a glyph row is its leftmost pixel: 0x18 inks
            // the fourth and fifth.
            std::uint8_t& p = at(f, cellX(column) + gx, cellY(row) + gy);
            if (p == ink) p = colour::kGround;
            if (glyph[gy] & (0x80 >> gx)) p = ink;
        }
}
// Compares only where the two cells are black. Differences in the ground or the pattern behind the
// letters do not count, so cells with the same character match even over different dots.
bool sameLetters(const Framebuffer& f, int row, int columnA, int columnB) {
    for (int y = cellY(row); y < cellY(row) + 16; ++y)
        for (int dx = 0; dx < 8; ++dx)
            if ((f[std::size_t(y) * kScreenWidth + cellX(columnA) + dx] == colour::kBlack) !=
                (f[std::size_t(y) * kScreenWidth + cellX(columnB) + dx] == colour::kBlack))
                return false;
    return true;
}
// A square of the pattern painted over with the ground.
void eraseSquare(Framebuffer& f, int left, int top, int side) {
    // Only indexes in the red range are changed, so any ink inside the square survives and the
    // alteration touches the pattern alone.
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            if (at(f, x, y) >= colour::kFirstRed && at(f, x, y) <= colour::kLastRed) at(f, x, y) = colour::kGround;
}
int redsIn(const Framebuffer& f, int left, int top, int side) {
    int n = 0;
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x) {
            std::uint8_t p = f[std::size_t(y) * kScreenWidth + x];
            n += p >= colour::kFirstRed && p <= colour::kLastRed;
        }
    return n;
}
// A 6 x 6 square with exactly `reds` reds, outside the text rows, near the middle.
std::pair<int, int> squareWithReds(const Framebuffer& f, int reds) {
    // Takes the first match, scanning left to right and then down in steps of two pixels. The
    // corner pair (-1, -1) means no square had that count, so callers check left before they
    // paint.
    for (int top = 330; top < 390; top += 2)
        for (int left = 100; left < 540; left += 2)
            if (redsIn(f, left, top, 6) == reds) return {left, top};
    return {-1, -1};
}

// Print and capture conditions across the envelope, each with its own seed.
struct Condition {
    // A condition changes only the settings it names; the rest stay as channelFor made them.
    const char* name;
    std::function<void(CaptureChannel&)> apply;
};
const std::vector<Condition>& conditions() {
    // The order is relied on: the alteration test picks entries 0, 2 and 7 by index, which are the
    // plain, the blurred and shifted, and the combined one. Add new conditions at the end.
    static const std::vector<Condition> all = {
        {"plain", [](CaptureChannel&) {}},
        {"three samples, sharp", [](CaptureChannel& c) { c.samplesPerPixel = 3, c.blurSigma = 0.05; }},
        {"blurred, shifted", [](CaptureChannel& c) { c.blurSigma = 0.3, c.shiftX = 1.0 / 6, c.shiftY = -1.0 / 6; }},
        {"dim, noisy", [](CaptureChannel& c) { c.exposure = 0.35, c.noiseLevels = 3; }},
        {"bright", [](CaptureChannel& c) { c.exposure = 1.12, c.gamma = 1.8; }},
        {"uneven light", [](CaptureChannel& c) { c.lightSlope = 0.5, c.vignetting = 0.25; }},
        {"jpeg 95", [](CaptureChannel& c) { c.jpegQuality = 95, c.shiftX = -0.12, c.blurSigma = 0.2; }},
        {"everything", [](CaptureChannel& c) {
             // Combines every kind of disturbance but compression, so the stricter check on the
             // worst pixel's score still applies to it.
             c.samplesPerPixel = 3, c.blurSigma = 0.3, c.shiftX = 0.15, c.shiftY = 0.1, c.exposure = 0.6,
             c.lightSlope = -0.4, c.vignetting = 0.2, c.gamma = 2.6, c.noiseLevels = 2.5;
         }},
    };
    return all;
}

CaptureChannel channel(const Cheque& cheque, const Condition& condition, std::uint32_t seed,
                       std::array<double, 3> tint = {1.0, 0.97, 0.9}) {
    // The inks are filled in before the condition is applied, because a condition may rework them,
    // as the grey scan does. The seed is set first too, so the same seed and condition give the
    // same settings.
    CaptureChannel c = channelFor(cheque.palette, tint);
    c.seed = seed;
    condition.apply(c);
    return c;
}

Judgement judged(const Framebuffer& printed, const Cheque& redrawn, const CaptureChannel& c) {
    // The print reaches the judge only through the made-up capture, while the comparison is always
    // with the untouched redraw. Passing the same pixels for both makes a genuine case, and an
    // altered copy as printed makes a forged one.
    return paper::judgeCapture(syntheticCapture(printed, c), redrawn.pixels, redrawn.palette);
}

// Joins the reason and each finding's region and place into one line, so that a failed expectation
// shows what the judge saw.
std::string findingsText(const Judgement& j) {
    std::string text = j.reason;
    for (const auto& f : j.findings) text += std::string(" [") + paper::regionName(f.region) + ": " + f.where + "]";
    return text;
}

TEST(CaptureJudging, GenuineCapturesAreGenuineUnderEveryCondition) {
    for (int place : {1, 3}) {
        const Cheque& cheque = drawn(place);
        // The seeds start again for each cheque, so both are put through the same eight, 11 to 18.
        std::uint32_t seed = 10;
        for (const Condition& condition : conditions()) {
            Judgement j = judged(cheque.pixels, cheque, channel(cheque, condition, ++seed));
            EXPECT_EQ(j.verdict, Verdict::genuine) << condition.name << ", cheque " << place << ": " << findingsText(j);
            // The margin: without compression the worst pixel stays inside what would be a
            // difference; JPEG leaves the odd lone pixel beyond, which one pixel cannot alter.
            if (channel(cheque, condition, 0).jpegQuality == 0) {
                EXPECT_LT(j.measures.worstScore, paper::kDifferingScore) << condition.name;
            }
            // The judge's own estimate of the blur is held to the blur put in: for 0.3 it may
            // report between 0.15 and 0.45. The channel built here with seed 0 is only read for
            // its settings and never photographed.
            EXPECT_NEAR(j.measures.blurSigma, channel(cheque, condition, 0).blurSigma, 0.15) << condition.name;
        }
    }
}

struct Alteration {
    const char* name;
    Region region;
    const char* where; // the cells named, "" where not checked
    // Gets the copy to be altered and the untouched cheque, which the pattern exchange needs to
    // see what was there before.
    std::function<void(Framebuffer&, const Cheque&)> make;
};

TEST(CaptureJudging, EveryAlterationIsFoundInItsRegion) {
    const Cheque& cheque = drawn(3);
    // Cheque 3 of that run: its figures read "£  453.34" in columns 62 to 71 of row 20.
    const std::vector<Alteration> alterations = {
        {"a digit of the figures repainted", Region::amountInFigures, "column 66 of row 20",
         [](Framebuffer& f, const Cheque&) { rewriteCell(f, 20, 66, '5'); }},
        {"the point and the next figure swapped", Region::amountInFigures, "columns 69-70 of row 20",
         [](Framebuffer& f, const Cheque&) {
             // Swapping two cells that look alike would change nothing to be found, so the test
             // first makes sure their black pixels differ.
             ASSERT_FALSE(sameLetters(f, 20, 69, 70));
             swapCells(f, 20, 69, 70);
         }},
        {"two letters of the payee swapped", Region::payee, "columns 31-32 of row 16",
         [](Framebuffer& f, const Cheque&) { swapCells(f, 16, 31, 32); }},
        {"a letter of the amount in words changed", Region::amountInWords, "column 8 of row 18",
         [](Framebuffer& f, const Cheque&) { rewriteCell(f, 18, 8, 'i'); }},
        {"a letter of the pence changed", Region::amountInWords, "column 12 of row 20",
         [](Framebuffer& f, const Cheque&) { rewriteCell(f, 20, 12, 'e'); }},
        {"a digit of the date changed", Region::date, "column 63 of row 14",
         [](Framebuffer& f, const Cheque&) { rewriteCell(f, 14, 63, '7'); }},
        {"a letter of the bank line changed", Region::restOfFace, "",
         [](Framebuffer& f, const Cheque&) { rewriteCell(f, 24, 9, '7', colour::kLightGrey); }},
        {"a square of the pattern taken away", Region::pattern, "",
         [](Framebuffer& f, const Cheque&) {
             // ASSERT_GE leaves only this lambda, not the test. If no such square exists the print
             // stays unaltered, and the verdict expected below fails as well.
             auto [left, top] = squareWithReds(f, 6);
             ASSERT_GE(left, 0);
             eraseSquare(f, left, top, 6);
         }},
        {"two reds of the pattern taken away", Region::pattern, "",
         [](Framebuffer& f, const Cheque&) {
             // The smallest pattern change this table demands to be found: two dots gone from one
             // 6 x 6 square.
             auto [left, top] = squareWithReds(f, 2);
             ASSERT_GE(left, 0);
             eraseSquare(f, left, top, 6);
         }},
        {"another cheque's pattern under these details", Region::pattern, "",
         [](Framebuffer& f, const Cheque& cheque) {
             const Framebuffer& other = drawn(4).pixels;
             // A pixel is taken from the other cheque only where both hold an index up to
             // kLastRed. Elsewhere cheque 3's own pixel stays, so the details remain right and the
             // pattern is the one region that may be reported.
             for (std::size_t i = 0; i < f.size(); ++i)
                 if (cheque.pixels[i] <= colour::kLastRed && other[i] <= colour::kLastRed) f[i] = other[i];
         }},
    };
    std::uint32_t seed = 100;
    for (const Alteration& alteration : alterations) {
        // A fresh copy for each alteration, so that they do not add up and each must be found by
        // itself.
        Framebuffer printed = cheque.pixels;
        alteration.make(printed, cheque);
        for (const Condition& condition : {conditions()[0], conditions()[2], conditions()[7]}) {
            Judgement j = judged(printed, cheque, channel(cheque, condition, ++seed));
            SCOPED_TRACE(std::string(alteration.name) + ", " + condition.name + ": " + findingsText(j));
            ASSERT_EQ(j.verdict, Verdict::altered);
            // Exactly one finding: a change in one region must not spill over into another, nor
            // one changed cell be reported twice.
            ASSERT_EQ(j.findings.size(), 1u);
            EXPECT_EQ(j.findings[0].region, alteration.region);
            if (*alteration.where) {
                EXPECT_EQ(j.findings[0].where, alteration.where);
            }
        }
    }
}

// Lined up a third of a pixel off, as print and capture can leave a part of the cheque, the
// letters' edges move but no glyph changes: the capture is genuine, and a repainted digit
// is still found in its own cell.
TEST(CaptureJudging, AnEdgeOutOfLineIsNoChangeButAChangedGlyphStillIs) {
    const Cheque& cheque = drawn(3);
    Framebuffer repainted = cheque.pixels;
    rewriteCell(repainted, 20, 66, '5');
    std::uint32_t seed = 300;
    // Shifts are in picture pixels and go both ways at once: 0.35 moves the capture 0.35 across
    // and -0.175 down.
    for (double shift : {0.2, 0.35})
        for (double blur : {0.1, 0.3}) {
            const Condition offLine{"out of line", [=](CaptureChannel& c) {
                                        c.blurSigma = blur, c.shiftX = shift, c.shiftY = -shift / 2;
                                    }};
            SCOPED_TRACE(testing::Message() << "shifted " << shift << ", blur " << blur);
            const Judgement genuine = judged(cheque.pixels, cheque, channel(cheque, offLine, ++seed));
            EXPECT_EQ(genuine.verdict, Verdict::genuine) << findingsText(genuine);
            // The altered print gets the same shift and blur as the genuine one just accepted, so
            // leniency towards moved edges cannot be had by overlooking a changed digit.
            const Judgement altered = judged(repainted, cheque, channel(cheque, offLine, ++seed));
            ASSERT_EQ(altered.verdict, Verdict::altered) << findingsText(altered);
            ASSERT_EQ(altered.findings.size(), 1u) << findingsText(altered);
            EXPECT_EQ(altered.findings[0].region, Region::amountInFigures);
            EXPECT_EQ(altered.findings[0].where, "column 66 of row 20");
        }
}

TEST(CaptureJudging, CapturesThatCannotShowAnAlterationSayWhy) {
    const Cheque& cheque = drawn(3);
    struct Case {
        const char* name;
        std::function<void(CaptureChannel&)> apply;
        const char* reasonBegins;
    };
    const Case cases[] = {
        {"out of focus", [](CaptureChannel& c) { c.blurSigma = 0.9; }, "too blurred"},
        {"nearly no light", [](CaptureChannel& c) { c.exposure = 0.01, c.noiseLevels = 2; }, "too dark"},
        {"burnt out", [](CaptureChannel& c) { c.exposure = 6; }, "over-exposed"},
        {"a grey scan", [](CaptureChannel& c) {
             // Gives each ink one level in all three channels. The sum is worked out before fill
             // writes anything, so it uses the ink's original channels; the weights add up to 1,
             // so white stays white. An ink of (0.8, 0.2, 0.2) becomes about 0.328 throughout, its
             // brightness kept and its hue gone.
             for (auto& ink : c.ink) ink.fill(0.2126 * ink[0] + 0.7152 * ink[1] + 0.0722 * ink[2]);
             c.noiseLevels = 3;
         }, "the pattern's reds cannot be told from the ground"},
        // Lined up most of a pixel off, the classes' colours cannot be learnt: no verdict.
        {"most of a pixel out of line", [](CaptureChannel& c) { c.shiftX = 0.9, c.blurSigma = 0.1; }, ""},
    };
    for (const Case& test : cases) {
        // The print is genuine in every case, so a verdict of altered would be as wrong here as
        // one of genuine: the capture itself must be turned down.
        Judgement j = judged(cheque.pixels, cheque, channel(cheque, {test.name, test.apply}, 7));
        EXPECT_EQ(j.verdict, Verdict::cannotCheck) << test.name << ": " << findingsText(j);
        EXPECT_TRUE(j.reason.starts_with(test.reasonBegins)) << test.name << ": " << j.reason;
    }
}

// Blurred past what hides a lone dot of the pattern, a capture can no longer be genuine,
// but the tests still see letters swapped or a digit changed; blurred further, nothing is
// judged.
TEST(CaptureJudging, ABlurredCaptureShowsAChangedLetterButIsNeverGenuine) {
    const Cheque& cheque = drawn(3);
    struct Changed {
        Framebuffer printed;
        Region region;
        const char* where;
    };
    // Both entries start as copies of the genuine face labelled for the payee swap; the second is
    // then repainted and relabelled for the figures.
    std::vector<Changed> changed(2, {cheque.pixels, Region::payee, "columns 31-32 of row 16"});
    swapCells(changed[0].printed, 16, 31, 32);
    rewriteCell(changed[1].printed, 20, 66, '5');
    changed[1].region = Region::amountInFigures, changed[1].where = "column 66 of row 20";
    std::uint32_t seed = 400;
    for (const auto& [blur, judgedToFindChanges] : {std::pair{0.7, true}, std::pair{0.95, false}}) {
        // The capture copies the value under a new name, as blur is a structured binding, which a
        // lambda could not capture by name before C++20.
        const Condition blurred{"blurred", [sigma = blur](CaptureChannel& c) { c.blurSigma = sigma, c.noiseLevels = 2; }};
        SCOPED_TRACE(testing::Message() << "blur " << blur);
        const Judgement genuine = judged(cheque.pixels, cheque, channel(cheque, blurred, ++seed));
        EXPECT_EQ(genuine.verdict, Verdict::cannotCheck) << findingsText(genuine);
        EXPECT_TRUE(genuine.reason.starts_with("too blurred")) << genuine.reason;
        for (const Changed& c : changed) {
            const Judgement j = judged(c.printed, cheque, channel(cheque, blurred, ++seed));
            // At 0.7 an alteration that shows is still reported, though the genuine face gets no
            // verdict. At 0.95 the altered prints must be turned down for blur too, so the limit
            // for finding changes lies between the two.
            if (judgedToFindChanges) {
                ASSERT_EQ(j.verdict, Verdict::altered) << findingsText(j);
                ASSERT_EQ(j.findings.size(), 1u) << findingsText(j);
                EXPECT_EQ(j.findings[0].region, c.region);
                EXPECT_EQ(j.findings[0].where, c.where);
            } else {
                EXPECT_EQ(j.verdict, Verdict::cannotCheck) << findingsText(j);
                EXPECT_TRUE(j.reason.starts_with("too blurred")) << j.reason;
            }
        }
    }
}

TEST(CaptureJudging, AStraightenedCheckOfTheWrongSizeIsRefused) {
    const Cheque& cheque = drawn(1);
    // The byte count agrees with the 100 x 50 it claims, so the size itself is the only thing
    // wrong with this picture.
    RgbImage wrong{100, 50, std::vector<std::uint8_t>(100 * 50 * 3, 128)};
    Judgement j = paper::judgeCapture(wrong, cheque.pixels, cheque.palette);
    EXPECT_EQ(j.verdict, Verdict::cannotCheck);
    EXPECT_FALSE(j.reason.empty());
}

} // namespace
