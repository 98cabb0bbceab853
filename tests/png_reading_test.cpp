// The PNG reader over zlib: every kind of PNG, as ImageMagick writes them and as made here
// piece by piece (every bit depth, colour type and filter), coming out as the colours they
// show; and damaged or cut files refused in one line, never read past their end.
#include "screen_files/png_bytes.h"
#include "screen_files/png_image.h"
#include "screen_files/png_reading.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Gathers all that one read hands to its visitor, so that a test can compare it afterwards. When
// png is false the file did not open or lacked the signature, and the other fields keep their
// defaults.
struct Decoded {
    PngHeader header;
    std::vector<std::uint32_t> colours; // every row handed over, one after another
    std::uint32_t rows = 0;
    std::vector<std::string> texts; // type, then the data
    PngReadResult result;
    bool png = false;
};

// `widest`: as the program's reader, refuse a picture wider than that before reading on.
Decoded decode(const std::string& path, std::uint32_t widest = kScreenWidth * 16) {
    Decoded d;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    // The signature is consumed here, which leaves the file where readPngAfterSignature has to
    // start.
    if (!file || !(d.png = readPngSignature(file.get()))) return d;
    PngVisitor visitor;
    visitor.header = [&](const PngHeader& header) {
        // The header is stored before the width is judged, so it can be inspected even after a
        // refusal, and the row callback below needs its width.
        d.header = header;
        return header.width <= widest;
    };
    visitor.text = [&](std::string_view type, const std::uint8_t* data, std::size_t size) {
        // The data is taken by its size and not as a C string, since a text chunk has a zero byte
        // between its keyword and its text.
        d.texts.push_back(std::string(type) + std::string(reinterpret_cast<const char*>(data), size));
    };
    visitor.row = [&](std::uint32_t y, const std::uint32_t* colours) {
        // Rows must come once each, from 0 upward without gaps; the count goes up as part of the
        // comparison.
        EXPECT_EQ(y, d.rows++);
        d.colours.insert(d.colours.end(), colours, colours + d.header.width);
    };
    d.result = readPngAfterSignature(file.get(), visitor);
    return d;
}

// PNG stores its numbers with the highest byte first: 640 is 0x280 and becomes 00 00 02 80. Each
// cast to char keeps the low 8 bits of the shifted value.
std::string bigEndian(std::uint32_t n) {
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

// A PNG made here: the header, the chunks given, then the rows (each already led by its
// filter type) deflated into one pixel chunk, and the end.
std::vector<std::uint8_t> madePng(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                                  const std::vector<std::vector<std::uint8_t>>& chunks, const std::string& rows,
                                  int interlace = 0) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put = [&](const std::vector<std::uint8_t>& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
    // The header data is 13 bytes: two sizes, depth, colour type, compression, filter method and
    // interlace. With length, type and CRC the chunk takes 25, so after the 8 bytes of signature
    // the next chunk starts at offset 33, which later tests rely on. Nothing is validated, so
    // tests can ask for impossible headers.
    put(pngChunk("IHDR", bigEndian(width) + bigEndian(height) +
                             std::string{char(depth), char(colourType), 0, 0, char(interlace)}));
    // Extra chunks go between header and pixels, where PNG wants the palette and the transparency.
    for (const auto& chunk : chunks) put(chunk);
    put(pngChunk("IDAT", deflated(rows)));
    put(pngChunk("IEND", ""));
    return png;
}

// Filter type `filter` applied to a row, given the row above (both unfiltered), as a
// writer does it: each byte less its prediction.
std::string filtered(int filter, const std::string& row, const std::string& above, std::size_t bpp) {
    std::string out(1, char(filter));
    for (std::size_t i = 0; i < row.size(); ++i) {
        // a is the byte one pixel to the left, b the one above and c the one above a; those left
        // of the row count as 0. The casts matter because char may be signed. The row above must
        // be as long as this one, all zeros for the first row.
        int a = i >= bpp ? std::uint8_t(row[i - bpp]) : 0, b = std::uint8_t(above[i]),
            c = i >= bpp ? std::uint8_t(above[i - bpp]) : 0;
        int p = a + b - c, prediction = 0;
        switch (filter) {
        case 1: prediction = a; break;
        case 2: prediction = b; break;
        // The sum is made in int, so 255 + 255 does not wrap before it is halved.
        case 3: prediction = (a + b) / 2; break;
        case 4:
            // The Paeth choice takes whichever of a, b and c is nearest to p, with ties going to
            // a, then b. For a = 0, b = 3, c = 2, p is 1 and the distances are 1, 2 and 1, so a
            // wins over c.
            prediction = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                         : std::abs(p - b) <= std::abs(p - c)                                    ? b
                                                                                                 : c;
            break;
        }
        // The difference wraps modulo 256: 3 less a prediction of 250 is stored as 9, and adding
        // 250 back gives 3 again. Filter 0 keeps the prediction at 0 and copies the byte.
        out += char(std::uint8_t(row[i]) - prediction);
    }
    return out;
}

// Gives each test a temporary folder of its own, removed with everything in it when the test ends.
class PngReading : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/cheque12-png-test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Without a name, files are numbered made0.png, made1.png and so on; a name given twice
    // overwrites the earlier file, which keeps the long loops from filling the folder.
    std::string file(const std::vector<std::uint8_t>& bytes, const std::string& name = "") {
        std::string path = (folder_ / (name.empty() ? "made" + std::to_string(files_++) + ".png" : name)).string();
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is handed back.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    fs::path folder_;
    int files_ = 0;
};

// A 37 x 23 picture of the colours given, spread unevenly, with odd sides so that low bit
// depths end their rows inside a byte.
constexpr int kWidth = 37, kHeight = 23;
// The list must not be empty, since its size is the divisor. Pixels are laid out row by row from
// the top, the order in which decode collects them.
std::vector<std::uint32_t> spread(const std::vector<std::uint32_t>& colours) {
    std::vector<std::uint32_t> picture;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture.push_back(colours[std::size_t(x * x + 3 * y + x * y) % colours.size()]);
    return picture;
}

TEST_F(PngReading, EveryKindImageMagickWritesComesOutAsItsColours) {
    if (std::system("command -v convert-im6.q16 >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick (convert-im6.q16)";
    const std::vector<std::uint32_t> four = {0xff0000, 0x0000ff, 0x808080, 0x00ff00};
    const std::vector<std::uint32_t> greys = {0x000000, 0x555555, 0xaaaaaa, 0xffffff};
    const struct {
        // Ends with the output format's prefix, because the file name is joined straight onto it
        // in the command.
        const char* options;
        std::vector<std::uint32_t> colours;
        int colourType, bitDepth;
        // Set when the options make every pixel partly transparent, so that none of them has one
        // colour to report.
        bool seeThrough = false;
    } kinds[] = {
        {"-colors 2 -define png:bit-depth=1 png8:", {0xff0000, 0x0000ff}, 3, 1},
        {"-colors 4 -define png:bit-depth=2 png8:", four, 3, 2},
        {"-colors 16 -define png:bit-depth=4 png8:", four, 3, 4},
        {"png8:", four, 3, 8},
        {"-define png:bit-depth=1 -define png:color-type=0 png:", {0x000000, 0xffffff}, 0, 1},
        {"-define png:bit-depth=2 -define png:color-type=0 png:", greys, 0, 2},
        {"-define png:bit-depth=4 -define png:color-type=0 png:", greys, 0, 4},
        {"-define png:bit-depth=8 -define png:color-type=0 png:", greys, 0, 8},
        {"-define png:bit-depth=16 -define png:color-type=0 png:", greys, 0, 16},
        {"-alpha on -define png:color-type=4 -define png:bit-depth=8 png:", greys, 4, 8},
        {"-alpha on -define png:bit-depth=16 -define png:color-type=4 png:", greys, 4, 16},
        {"png24:", four, 2, 8},
        {"png32:", four, 6, 8},
        {"png48:", four, 2, 16},
        {"png64:", four, 6, 16},
        {"-quality 95 png24:", four, 2, 8}, // the filters chosen row by row
        {"-alpha on -channel A -fx 0.5 png32:", four, 6, 8, true},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.options);
        const std::vector<std::uint32_t> picture = spread(kind.colours);
        std::ostringstream ppm;
        // The source is a binary PPM: a short text header with 255 as the highest sample, then
        // three raw bytes a pixel.
        ppm << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
        for (std::uint32_t c : picture) ppm << char(c >> 16) << char(c >> 8) << char(c);
        const std::string source = (folder_ / "source.ppm").string(), made = (folder_ / "made.png").string();
        // This stream also closes at once, so the converter finds the whole file.
        std::ofstream(source, std::ios::binary) << ppm.str();
        const std::string command = "convert-im6.q16 '" + source + "' " + kind.options + "'" + made + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        Decoded d = decode(made);
        ASSERT_EQ(d.result.problem, "");
        // Type and depth are checked as well as colours, otherwise a converter that chose another
        // kind would leave the intended one untested without notice.
        EXPECT_EQ(d.header.colourType, kind.colourType);
        EXPECT_EQ(d.header.bitDepth, kind.bitDepth);
        ASSERT_EQ(d.rows, std::uint32_t(kHeight));
        if (kind.seeThrough)
            EXPECT_EQ(std::count(d.colours.begin(), d.colours.end(), kNoOneColour), kWidth * kHeight);
        else
            EXPECT_EQ(d.colours, picture);
    }
    // Interlaced: refused, saying what to do.
    const std::string interlaced = (folder_ / "interlaced.png").string();
    ASSERT_EQ(std::system(("convert-im6.q16 -size 8x8 xc:red -interlace PNG png24:'" + interlaced + "'").c_str()), 0);
    EXPECT_EQ(decode(interlaced).result.problem, "an interlaced PNG, which is not read here: save it without interlacing");
}

// Every colour type at every bit depth it allows, its rows filtered with each filter type in
// turn: the samples of a picture of colours that depth can show, packed as PNG packs them.
TEST_F(PngReading, EveryBitDepthColourTypeAndFilterIsUndone) {
    const struct {
        int colourType;
        std::vector<int> depths;
    } types[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    // A fixed seed gives the same pictures on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& type : types)
        for (int depth : type.depths) {
            SCOPED_TRACE("colour type " + std::to_string(type.colourType) + " at " + std::to_string(depth) + " bits");
            // Samples for each pixel: 3 for RGB, 2 for grey with alpha, 4 for RGB with alpha, and
            // 1 for plain grey or a palette index.
            const int channels = type.colourType == 2 ? 3 : type.colourType == 4 ? 2 : type.colourType == 6 ? 4 : 1;
            const bool grey = !(type.colourType & 2);
            // This is 1, 3, 15 or 255. At 16 bits it stays 255, because the samples are chosen as
            // 8-bit levels and widened when they are packed.
            const std::uint32_t top = (1u << std::min(depth, 8)) - 1; // the highest sample kept in 8 bits
            std::vector<std::uint32_t> palette;
            // The palette gets top + 1 entries, so every index that can be drawn is inside it. For
            // the other colour types the loop does not run.
            for (std::uint32_t i = 0; type.colourType == 3 && i <= top; ++i) palette.push_back(random() & 0xffffff);
            std::string paletteData;
            for (std::uint32_t c : palette) paletteData += {char(c >> 16), char(c >> 8), char(c)};

            std::vector<std::uint32_t> expected;
            // Rows end on whole bytes: 37 one-bit pixels take (37 + 7) / 8 = 5 bytes. The zeros
            // stand for the row above the first, as PNG's filters define it.
            std::string rows, above(std::size_t((kWidth * channels * depth + 7) / 8), '\0');
            for (int y = 0; y < kHeight; ++y) {
                std::string row(above.size(), '\0');
                for (int x = 0; x < kWidth; ++x) {
                    std::uint32_t samples[4], level[3];
                    // Half of them any level, half 0, the middle or the top: neighbours a + b = 2c,
                    // where a Paeth prediction must break its ties the right way.
                    for (int c = 0; c < channels; ++c)
                        samples[c] = random() % 2 ? random() % (top + 1) : random() % 3 * (top / 2);
                    // Alpha is the last channel; any value below the top would turn the expected
                    // colour into kNoOneColour.
                    if (type.colourType & 4) samples[channels - 1] = top; // opaque
                    // Stretches a level to 8 bits. 255 divides evenly by each top, giving factors
                    // of 255, 85, 17 and 1, so level 2 at two bits becomes 170.
                    for (int c = 0; c < 3; ++c) level[c] = samples[grey ? 0 : c] * (255 / top);
                    expected.push_back(type.colourType == 3 ? palette[samples[0]] : level[0] << 16 | level[1] << 8 | level[2]);
                    for (int c = 0; c < channels; ++c) {
                        // Multiplying by 257 repeats the byte, 0xAB becoming 0xABAB, so each
                        // 16-bit sample stands exactly for an 8-bit level.
                        const std::uint32_t value = depth == 16 ? samples[c] * 257 : samples[c];
                        const std::size_t at = std::size_t(x * channels + c);
                        if (depth == 16) {
                            row[2 * at] = char(value >> 8);
                            row[2 * at + 1] = char(value);
                        } else {
                            const std::size_t bit = at * depth;
                            // Samples fill a byte from its high end. Sample 5 at two bits starts
                            // at bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 = 4.
                            // Depths here divide 8, so no sample crosses a byte, and the row
                            // starts as zeros, so OR is enough.
                            row[bit / 8] = char(std::uint8_t(row[bit / 8]) | value << (8 - depth - bit % 8));
                        }
                    }
                }
                // The filter changes with each row, so 23 rows use each of the five at least four
                // times. Filters work on whole bytes: the distance to the left neighbour is the
                // pixel's size in bytes, but at least 1 where several pixels share a byte.
                rows += filtered(y % 5, row, above, std::max<std::size_t>(1, std::size_t(channels * depth / 8)));
                // The next row is predicted from the unfiltered bytes, so the filtered string must
                // not be kept here.
                above = row;
            }
            std::vector<std::vector<std::uint8_t>> chunks;
            if (type.colourType == 3) chunks.push_back(pngChunk("PLTE", paletteData));
            Decoded d = decode(file(madePng(kWidth, kHeight, depth, type.colourType, chunks, rows)));
            ASSERT_EQ(d.result.problem, "");
            EXPECT_EQ(d.colours, expected);
        }
}

// Two pixels each: the first one colour, the second none (see-through, or between two
// 8-bit levels).
TEST_F(PngReading, SeeThroughAndInBetweenPixelsAreNoOneColour) {
    const struct {
        const char* name;
        int depth, colourType;
        // The string lengths are written out in these cases because the data holds zero bytes, at
        // which a plain literal would end.
        std::vector<std::vector<std::uint8_t>> chunks;
        std::string row; // unfiltered
        std::uint32_t first;
    } cases[] = {
        {"a palette entry see-through", 8, 3,
         {pngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)), pngChunk("tRNS", std::string("\xff\x00", 2))},
         std::string("\x00\x01", 2), 0x102030},
        {"a palette entry half see-through", 8, 3,
         {pngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6)), pngChunk("tRNS", std::string("\xff\x80", 2))},
         std::string("\x00\x01", 2), 0x102030},
        {"the grey level named see-through", 8, 0, {pngChunk("tRNS", std::string("\x00\x07", 2))},
         std::string("\x08\x07", 2), 0x080808},
        {"the colour named see-through", 8, 2, {pngChunk("tRNS", std::string("\x00\x01\x00\x02\x00\x03", 6))},
         std::string("\x01\x02\x04\x01\x02\x03", 6), 0x010204},
        {"alpha short of opaque", 8, 6, {}, std::string("\x01\x02\x03\xff\x01\x02\x03\xfe", 8), 0x010203},
        {"grey and alpha short of opaque", 16, 4, {}, std::string("\x11\x11\xff\xff\x11\x11\xff\xfe", 8), 0x111111},
        {"a 16-bit level between two 8-bit ones", 16, 2, {},
         std::string("\x12\x12\x34\x34\x56\x56\x12\x12\x34\x35\x56\x56", 12), 0x123456},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading zero byte is the row's filter type, none, so the samples reach the reader as
        // listed.
        Decoded d = decode(file(madePng(2, 1, c.depth, c.colourType, c.chunks, '\0' + c.row)));
        ASSERT_EQ(d.result.problem, "");
        // In the last case the second pixel's green is 0x3435. Only 0x3434 is the 8-bit level
        // 0x34, so the pixel has no exact 8-bit colour.
        EXPECT_EQ(d.colours, (std::vector<std::uint32_t>{c.first, kNoOneColour}));
    }
}

TEST_F(PngReading, WhatIsNoGoodPngIsRefusedWithItsReason) {
    const std::string grey2x2 = std::string("\0\1\2\0\3\4", 6); // two rows of filter 0 and two levels
    const std::vector<std::uint8_t> good = madePng(2, 2, 8, 0, {}, grey2x2);
    // Changes one byte and leaves the CRC as it was. Offset 20 is the top byte of the height, and
    // offset 41 the first byte of pixel data: the chunk at 33 has 4 bytes of length and 4 of type
    // before it.
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<std::uint8_t> split = good;
    const std::vector<std::uint8_t> idat = pngChunk("IDAT", deflated(grey2x2));
    // The compressed stream is cut after 4 bytes into two pixel chunks with a comment between
    // them. Every chunk has its proper CRC, so only their order can be the reason for refusal.
    std::vector<std::uint8_t> halves = pngChunk("IDAT", deflated(grey2x2).substr(0, 4));
    const std::vector<std::uint8_t> comment = pngChunk("tEXt", std::string("Comment\0x", 9));
    const std::vector<std::uint8_t> rest = pngChunk("IDAT", deflated(grey2x2).substr(4));
    halves.insert(halves.end(), comment.begin(), comment.end());
    halves.insert(halves.end(), rest.begin(), rest.end());
    // The original pixel chunk is removed first. It has the size of idat, which was made from the
    // same rows.
    split.erase(split.begin() + 33, split.begin() + 33 + std::ptrdiff_t(idat.size()));
    split.insert(split.begin() + 33, halves.begin(), halves.end());
    std::vector<std::uint8_t> headerless = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& chunk : {pngChunk("tEXt", std::string("a\0b", 3)), pngChunk("IEND", "")})
        headerless.insert(headerless.end(), chunk.begin(), chunk.end());
    std::vector<std::uint8_t> huge = good;
    // Keeps the signature and header only. The 9 bytes added next are a length of 0x7fffffff, the
    // type and a single data byte, 42 bytes in all, so the length claimed is far beyond what the
    // file holds.
    huge.resize(33);
    const std::vector<std::uint8_t> claim = {0x7f, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T', 0x78};
    huge.insert(huge.end(), claim.begin(), claim.end());

    // The same values as the first header, so the second one is refused for being there and not
    // for what it says.
    const std::string header2x2 = bigEndian(2) + bigEndian(2) + std::string{8, 0, 0, 0, 0};
    std::vector<std::uint8_t> noPixels(good.begin(), good.begin() + 33);
    const std::vector<std::uint8_t> end = pngChunk("IEND", "");
    noPixels.insert(noPixels.end(), end.begin(), end.end());
    std::vector<std::uint8_t> notZlib(good.begin(), good.begin() + 33);
    // The CRCs match, so the three bytes get as far as zlib, which rejects them: a zlib stream's
    // first two bytes must form a multiple of 31, and 0x0102 is 258.
    for (const auto& chunk : {pngChunk("IDAT", "\x01\x02\x03"), pngChunk("IEND", "")})
        notZlib.insert(notZlib.end(), chunk.begin(), chunk.end());
    std::vector<std::uint8_t> badComment = comment;
    // The last byte of a chunk belongs to its CRC, so the text itself is unchanged.
    badComment.back() ^= 1;
    // One entry of three bytes, which makes 0 the only valid index.
    const std::string plte = std::string("\x10\x20\x30", 3);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string problem; // inside "the file is damaged or cut short (...)", or whole with a "!"
    } cases[] = {
        {"filter type 5", madePng(2, 1, 8, 0, {}, std::string("\5\1\2", 3)), "row 0 has an unknown filter type 5"},
        {"an index beyond the palette", madePng(2, 1, 8, 3, {pngChunk("PLTE", plte)}, std::string("\0\0\1", 3)),
         "a pixel's index is beyond its palette"},
        {"no palette", madePng(2, 1, 8, 3, {}, std::string("\0\0\0", 3)), "it has no palette"},
        {"a row short", madePng(2, 2, 8, 0, {}, grey2x2.substr(0, 3)), "it has 1 of its 2 rows"},
        {"its pixels split by a comment", split, "its pixels are split by another chunk"},
        {"an unknown critical chunk", madePng(2, 2, 8, 0, {pngChunk("ABCD", "")}, grey2x2), "an unknown critical chunk ABCD"},
        {"no header first", headerless, "it does not begin with its header"},
        {"a second header", madePng(2, 2, 8, 0, {pngChunk("IHDR", header2x2)}, grey2x2), "it has a second header"},
        {"no pixels", noPixels, "it has no pixels"},
        {"0 pixels wide", madePng(0, 2, 8, 0, {}, grey2x2), "its size is out of range"},
        {"RGB at 4 bits", madePng(2, 2, 4, 2, {}, grey2x2), "colour type 2 at 4 bits is no PNG's"},
        {"a changed header", withByte(20, 0x03), "the CRC of its IHDR chunk does not match"},
        {"a comment's changed CRC", madePng(2, 2, 8, 0, {badComment}, grey2x2), "the CRC of its tEXt chunk does not match"},
        {"a changed byte in the pixels", withByte(41, good[41] ^ 0xff), "the CRC of its IDAT chunk does not match"},
        {"pixels that are no zlib stream", notZlib,
         "its pixels do not inflate: incorrect header check"},
        {"a pixel chunk claiming 2 GB in a file of 42 bytes", huge, "it ends inside a chunk"},
        {"17 million pixels wide", madePng(16777217, 1, 8, 0, {}, ""), "!a picture over 16777216 pixels wide is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The width limit is lifted so that decode's own callback refuses nothing and the reported
        // problem comes from the reader.
        Decoded d = decode(file(c.bytes), 0xffffffff);
        ASSERT_TRUE(d.png);
        if (c.problem.starts_with("!")) {
            EXPECT_EQ(d.result.problem, c.problem.substr(1));
        } else {
            EXPECT_EQ(d.result.problem, "the file is damaged or cut short (" + c.problem + ")");
        }
    }
}

// A small picture of the program's kind, cut at every length and changed at random: each
// gives one line or reads whole, and nothing reads past what it holds (the sanitizers'
// build watches that).
TEST_F(PngReading, EveryCutAndEveryChangedByteGivesOneLineOrThePicture) {
    std::vector<std::uint8_t> colours;
    // Three bytes a pixel. The casts wrap, so at i = 37 the red is 259 - 256 = 3.
    for (int i = 0; i < 24 * 16; ++i) colours.insert(colours.end(), {std::uint8_t(i * 7), std::uint8_t(i), 200});
    const std::vector<std::uint8_t> good =
        colourPngBytes(24, 16, false, colours, {{"cheque12", "2026-12-24T12:34:56.78/3"}, {"Software", "test"}}, 300);
    ASSERT_FALSE(good.empty());
    auto check = [&](const std::vector<std::uint8_t>& bytes, const std::string& what) {
        Decoded d = decode(file(bytes, "changed.png"));
        if (!d.png) return;
        if (d.result.problem.empty()) {
            // A picture read without complaint must have all its rows, not just those before the
            // change.
            EXPECT_EQ(d.colours.size(), std::size_t(d.header.width) * d.header.height) << what;
        } else {
            EXPECT_EQ(d.result.problem.find('\n'), std::string::npos) << what;
        }
    };
    // Starts at 8 to keep the signature whole, and stops one byte short of the full size. Even a
    // file lacking only its last CRC byte has to be refused.
    for (std::size_t length = 8; length < good.size(); ++length) {
        Decoded d = decode(file(std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length)), "cut.png"));
        EXPECT_TRUE(d.result.problem.starts_with("the file is damaged or cut short (")) << length << ": " << d.result.problem;
    }
    std::mt19937 random(21);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // Changes one to three bytes, never in the signature. A random value can equal the old
        // one, which is why some rounds may still read whole.
        for (int n = 1 + int(random() % 3); n > 0; --n) bytes[8 + random() % (bytes.size() - 8)] = std::uint8_t(random());
        check(bytes, "round " + std::to_string(round));
    }
}

// The writer for builds without libpng: libpng reads its screen back as it was drawn, and
// ImageMagick its colour picture and texts.
TEST_F(PngReading, TheZlibWriterMakesFilesOtherReadersTake) {
    Framebuffer pixels{};
    Palette palette{};
    // Every entry differs and its three parts follow different rules, so exchanged entries or
    // channels would show. For a up to 15 the parts stay within 0 to 63.
    for (int a = 0; a < kAttributeCount; ++a) palette[a] = {std::uint8_t(a * 4), std::uint8_t(63 - a * 4), std::uint8_t(a * 3)};
    // With 16 attributes, 640 * 7 = 4480 is a multiple of 16, so without the row number every row
    // would be alike and a misplaced row would go unnoticed.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t((i * 7 + i / kScreenWidth) % kAttributeCount);
    const std::string screen = file(screenPngBytes(pixels, palette, {{"cheque12", "2026-12-24T12:34:56.78/3"}}));
    std::optional<ScreenImage> read = readScreenPng(screen);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixels, pixels);
    EXPECT_EQ(read->palette, palette);

    // Checked only here, so the screen part above still runs on a machine without ImageMagick.
    if (std::system("command -v convert-im6.q16 >/dev/null") != 0) GTEST_SKIP() << "no ImageMagick (convert-im6.q16)";
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 5 * 3; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i), std::uint8_t(i), 255});
    const std::string colour = file(colourPngBytes(5, 3, true, rgba, {{"cheque12", "2026-12-24T12:34:56.78/4"}}, 600));
    const std::string out = (folder_ / "out.txt").string();
    // The first run writes the text, the horizontal resolution, the size and one pixel's red to
    // out.txt; the second dumps the raw samples and runs only if the first succeeded.
    const std::string command = "convert-im6.q16 '" + colour + "' -format '%[cheque12] %x %wx%h %[fx:p{4,2}.r*255]\\n' info: >'" +
                                out + "' && convert-im6.q16 '" + colour + "' rgba:'" + out + ".rgba'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream said(out);
    std::string reference, size;
    double perCentimetre = 0;
    int red = 0;
    // Extraction splits at white space, so this relies on the reference holding none and on the
    // order in the format above.
    said >> reference >> perCentimetre >> size >> red;
    EXPECT_EQ(reference, "2026-12-24T12:34:56.78/4");
    // PNG keeps whole dots per metre, here 23622, so the value is 236.22 where 600 / 2.54 is
    // 236.2205; the tolerance covers that rounding.
    EXPECT_NEAR(perCentimetre, 600 / 2.54, 0.01); // 600 dots an inch
    EXPECT_EQ(size, "5x3");
    // Pixel (4, 2) in a picture 5 wide has index 2 * 5 + 4 = 14, and its red was set to i * 17.
    EXPECT_EQ(red, 14 * 17); // the last pixel's
    std::ifstream raw(out + ".rgba", std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(raw), {}), rgba);
}

} // namespace
