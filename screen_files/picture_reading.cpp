#include "screen_files/picture_reading.h"

#include "display/device.h"
#include "screen_files/png_image.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// libpng's complaint, kept for the reason given; nothing is printed.
struct ReadErrors {
    char message[200] = "";
    bool chunkPassedOver = false; // one too large to read
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<ReadErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng passes over a chunk beyond the limit with a warning.
void onWarning(png_structp png, png_const_charp message) {
    auto* errors = static_cast<ReadErrors*>(png_get_error_ptr(png));
    if (std::strstr(message, "memory limits") || std::strstr(message, "too large")) errors->chunkPassedOver = true;
}

// The most a chunk other than the pixels' may ask for: a text chunk claiming gigabytes is
// passed over before anything that size is allocated. A reference is about 30 bytes.
constexpr png_alloc_size_t kLargestChunk = 64 * 1024;
constexpr std::size_t kLongestText = 4096; // of a compressed text, once inflated

// The "cheque12" texts the picture holds, as read from their chunks byte for byte.
struct ReferenceTexts {
    std::string first;
    int count = 0;
    std::string problem; // set once one disagrees, or holds what a text may not
};

// The inflated bytes of a zlib stream; nullopt for one that is damaged or inflates too long.
std::optional<std::string> inflated(const png_byte* data, std::size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string text(kLongestText + 1, '\0');
    stream.next_in = const_cast<png_byte*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    int result = inflate(&stream, Z_FINISH);
    std::size_t length = text.size() - stream.avail_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || length > kLongestText) return std::nullopt;
    text.resize(length);
    return text;
}

bool namesTheCheque(const png_unknown_chunk& chunk) {
    const std::size_t length = std::strlen(kReferenceKeyword);
    return chunk.size > length && std::memcmp(chunk.data, kReferenceKeyword, length) == 0 && chunk.data[length] == 0;
}

// The text of a tEXt, zTXt or iTXt chunk whose keyword is "cheque12"; nullopt for one
// that does not read.
std::optional<std::string> referenceText(const png_unknown_chunk& chunk) {
    const auto* data = chunk.data;
    const std::size_t size = chunk.size;
    std::size_t at = std::strlen(kReferenceKeyword) + 1;
    const std::string_view name(reinterpret_cast<const char*>(chunk.name), 4);
    auto rest = [&] { return std::string(reinterpret_cast<const char*>(data + at), size - at); };
    if (name == "tEXt") return rest();
    if (name == "zTXt") return at < size ? inflated(data + at + 1, size - at - 1) : std::nullopt;
    // iTXt: a compression flag and method, a language and a translated keyword, each
    // ended by a zero byte, then the text.
    if (at + 2 > size) return std::nullopt;
    bool compressed = data[at] != 0;
    at += 2;
    for (int skipped = 0; skipped < 2; ++skipped) {
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end) return std::nullopt;
        at = std::size_t(static_cast<const png_byte*>(end) - data) + 1;
    }
    return compressed ? inflated(data + at, size - at) : rest();
}

// libpng hands the text chunks here, read whole and within the chunk limit, instead of
// keeping them itself (which caps neither their size nor what follows a zero byte).
int onTextChunk(png_structp png, png_unknown_chunkp chunk) {
    auto* texts = static_cast<ReferenceTexts*>(png_get_user_chunk_ptr(png));
    if (!namesTheCheque(*chunk)) return 1;
    std::optional<std::string> text = referenceText(*chunk);
    if (!text) {
        texts->problem = "its \"cheque12\" text does not read: damaged, or over " +
                         std::to_string(kLongestText / 1024) + " KB once inflated";
        return 1;
    }
    if (texts->count++ == 0) texts->first = *text;
    else if (*text != texts->first) texts->problem = "the picture names two different cheques";
    if (texts->problem.empty() && text->find('\0') != std::string::npos)
        texts->problem = "its \"cheque12\" text goes on after a zero byte";
    return 1;
}

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r << 16 | g << 8 | b;
}

// One pixel of a row of red, green, blue and alpha samples, 8 or 16 bits each.
std::uint32_t colourAt(const png_byte* row, int x, bool sixteenBits) {
    if (!sixteenBits) {
        const png_byte* p = row + 4 * x;
        return p[3] == 255 ? rgb(p[0], p[1], p[2]) : kNoOneColour;
    }
    const png_byte* p = row + 8 * x;
    std::uint32_t level[4];
    for (int c = 0; c < 4; ++c) {
        level[c] = std::uint32_t(p[2 * c]) << 8 | p[2 * c + 1];
        if (level[c] % 257 != 0) return kNoOneColour; // between two 8-bit levels
    }
    return level[3] == 65535 ? rgb(level[0] / 257, level[1] / 257, level[2] / 257) : kNoOneColour;
}

} // namespace

PictureRead readPictureToCheck(const std::string& path) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string(std::strerror(errno));
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return NotAScreen{"not a PNG file"};

    // Everything with a destructor stands before setjmp: libpng's errors jump back here.
    ReadErrors errors;
    ReferenceTexts references;
    PictureToCheck picture;
    std::vector<png_byte> row;
    std::vector<std::uint32_t> blockRow; // the colour of each screen pixel of this row so far
    std::string problem;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::string("out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "the file is damaged or cut short (" + std::string(errors.message) + ")";
    }
    png_set_chunk_malloc_max(png, kLargestChunk);
    static const png_byte textChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, textChunks, 3);
    png_set_read_user_chunk_fn(png, &references, onTextChunk);
    png_init_io(png, file.get());
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int scale = int(width / kScreenWidth);
    if (scale < 1 || scale > kLargestScale || width != png_uint_32(scale) * kScreenWidth ||
        height != png_uint_32(scale) * kScreenHeight) {
        png_destroy_read_struct(&png, &info, nullptr);
        return NotAScreen{std::to_string(width) + " x " + std::to_string(height) +
                          " is not the screen's 640 x 480, nor a whole multiple of it up to " +
                          std::to_string(kLargestScale) + " times"};
    }
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        problem = "an interlaced PNG, which is not read here: save it without interlacing";
    if (!problem.empty()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return problem;
    }

    // Every form comes out as red, green, blue and alpha.
    png_set_expand(png); // palette and low-bit grey to 8 bits, tRNS to alpha
    png_set_gray_to_rgb(png);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) &&
        !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const bool sixteenBits = png_get_bit_depth(png, info) == 16;
    if (png_get_rowbytes(png, info) != std::size_t(width) * (sixteenBits ? 8 : 4))
        png_error(png, "unexpected row size");

    picture.scale = scale;
    picture.colours.resize(std::size_t(kScreenWidth) * kScreenHeight);
    row.resize(png_get_rowbytes(png, info));
    blockRow.resize(kScreenWidth);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        bool firstOfBlock = y % scale == 0;
        for (int sx = 0; sx < kScreenWidth; ++sx) {
            std::uint32_t& colour = blockRow[sx];
            for (int dx = 0; dx < scale; ++dx) {
                std::uint32_t here = colourAt(row.data(), sx * scale + dx, sixteenBits);
                if (firstOfBlock && dx == 0) colour = here;
                else if (here != colour) colour = kNoOneColour;
            }
        }
        if (y % scale == png_uint_32(scale - 1))
            std::copy(blockRow.begin(), blockRow.end(),
                      picture.colours.begin() + std::size_t(y / scale) * kScreenWidth);
    }
    png_read_end(png, info); // the text chunks after the pixels, too

    png_destroy_read_struct(&png, &info, nullptr);
    if (!references.problem.empty()) return references.problem;
    if (references.count == 0 && errors.chunkPassedOver)
        return "a chunk of over " + std::to_string(kLargestChunk / 1024) +
               " KB was not read, and no other names a cheque";
    picture.reference = references.first;
    return picture;
}

std::string tooLargeLine(long long width, long long height, long long largestPixels) {
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the largest taken is " + std::to_string(largestPixels / 1000000) + " megapixels";
}

ColourPictureRead readColourPicture(const std::string& path, long long largestPixels) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string(std::strerror(errno));
    // The size from the header chunk, which comes first, before libpng reads further.
    png_byte header[24];
    if (std::fread(header, 1, sizeof header, file.get()) == sizeof header && std::memcmp(header + 12, "IHDR", 4) == 0) {
        auto number = [&](int at) {
            return std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
                   std::uint32_t(header[at + 2]) << 8 | header[at + 3];
        };
        if (static_cast<long long>(number(16)) * number(20) > largestPixels)
            return tooLargeLine(number(16), number(20), largestPixels);
    }
    std::rewind(file.get());
    // Everything with a destructor stands before setjmp: libpng's errors jump back here.
    ReadErrors errors;
    RgbImage image;
    std::vector<png_bytep> rows;
    std::string problem;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::string("out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "the PNG is damaged or cut short (" + std::string(errors.message) + ")";
    }
    // A text or profile chunk needs no more than this; a forged length asks for gigabytes.
    png_set_chunk_malloc_max(png, 8 << 20);
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (static_cast<long long>(width) * height > largestPixels) {
        problem = tooLargeLine(width, height, largestPixels);
        png_destroy_read_struct(&png, &info, nullptr);
        return problem;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 3) png_error(png, "unexpected row size");
    image.width = int(width), image.height = int(height);
    image.rgb.resize(std::size_t(width) * height * 3);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &image.rgb[std::size_t(y) * width * 3];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
