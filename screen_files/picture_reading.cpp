#include "screen_files/picture_reading.h"

#include "display/device.h"
#include "screen_files/file_input.h"
#include "screen_files/png_image.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace {


constexpr std::size_t kLongestText = 4096; // of a compressed text, once inflated

// The "cheque12" texts the picture holds, as read from their chunks byte for byte.
struct ReferenceTexts {
    std::string first;
    int count = 0;
    std::string problem; // set once one disagrees, or holds what a text may not
};

// The inflated bytes of a zlib stream; nullopt for one that is damaged or inflates too long.
std::optional<std::string> inflated(const std::uint8_t* data, std::size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string text(kLongestText + 1, '\0');
    stream.next_in = const_cast<std::uint8_t*>(data);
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

// A text chunk: its type (tEXt, zTXt or iTXt) and its data.
struct TextChunk {
    std::string_view name;
    const std::uint8_t* data;
    std::size_t size;
};

bool namesTheCheque(const TextChunk& chunk) {
    const std::size_t length = std::strlen(kReferenceKeyword);
    return chunk.size > length && std::memcmp(chunk.data, kReferenceKeyword, length) == 0 && chunk.data[length] == 0;
}

// The text of a tEXt, zTXt or iTXt chunk whose keyword is "cheque12"; nullopt for one
// that does not read.
std::optional<std::string> referenceText(const TextChunk& chunk) {
    const auto* data = chunk.data;
    const std::size_t size = chunk.size;
    std::size_t at = std::strlen(kReferenceKeyword) + 1;
    const std::string_view name = chunk.name;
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
        at = std::size_t(static_cast<const std::uint8_t*>(end) - data) + 1;
    }
    return compressed ? inflated(data + at, size - at) : rest();
}

// Each text chunk, read whole and within the chunk limit.
void takeTextChunk(ReferenceTexts* texts, const TextChunk& chunk) {
    if (!namesTheCheque(chunk)) return;
    std::optional<std::string> text = referenceText(chunk);
    if (!text) {
        texts->problem = "its \"cheque12\" text does not read: damaged, or over " +
                         std::to_string(kLongestText / 1024) + " KB once inflated";
        return;
    }
    if (texts->count++ == 0) texts->first = *text;
    else if (*text != texts->first) texts->problem = "the picture names two different cheques";
    if (texts->problem.empty() && text->find('\0') != std::string::npos)
        texts->problem = "its \"cheque12\" text goes on after a zero byte";
}

} // namespace

PictureRead readPictureToCheck(const std::string& path) {
    auto opened = openToRead(path);
    if (auto* wrong = std::get_if<std::string>(&opened)) return *wrong;
    OpenFile file = std::get<OpenFile>(std::move(opened));
    if (!readPngSignature(file.get())) return NotAScreen{"not a PNG file"};

    ReferenceTexts references;
    PictureToCheck picture;
    std::optional<NotAScreen> notAScreen;
    std::vector<std::uint32_t> blockRow(kScreenWidth); // the colour of each screen pixel of this row so far
    PngVisitor visitor;
    visitor.header = [&](const PngHeader& header) {
        int scale = int(header.width / kScreenWidth);
        if (scale < 1 || scale > kLargestScale || header.width != std::uint32_t(scale) * kScreenWidth ||
            header.height != std::uint32_t(scale) * kScreenHeight) {
            notAScreen = NotAScreen{std::to_string(header.width) + " x " + std::to_string(header.height) +
                                    " is not the screen's 640 x 480, nor a whole multiple of it up to " +
                                    std::to_string(kLargestScale) + " times"};
            return false;
        }
        picture.scale = scale;
        picture.colours.resize(std::size_t(kScreenWidth) * kScreenHeight);
        return true;
    };
    visitor.text = [&](std::string_view type, const std::uint8_t* data, std::size_t size) {
        takeTextChunk(&references, {type, data, size});
    };
    visitor.row = [&](std::uint32_t y, const std::uint32_t* colours) {
        const int scale = picture.scale;
        const bool firstOfBlock = y % scale == 0;
        for (int sx = 0; sx < kScreenWidth; ++sx) {
            std::uint32_t& colour = blockRow[sx];
            for (int dx = 0; dx < scale; ++dx) {
                std::uint32_t here = colours[sx * scale + dx];
                if (firstOfBlock && dx == 0) colour = here;
                else if (here != colour) colour = kNoOneColour;
            }
        }
        if (y % scale == std::uint32_t(scale - 1))
            std::copy(blockRow.begin(), blockRow.end(), picture.colours.begin() + std::size_t(y / scale) * kScreenWidth);
    };
    PngReadResult read = readPngAfterSignature(file.get(), visitor);
    if (notAScreen) return *notAScreen;
    if (!read.problem.empty()) return read.problem;
    if (!references.problem.empty()) return references.problem;
    if (references.count == 0 && read.chunkPassedOver)
        return "a chunk of over " + std::to_string(kLargestChunk / 1024) + " KB was not read, and no other names a cheque";
    picture.reference = references.first;
    return picture;
}

std::string tooLargeLine(long long width, long long height, long long largestPixels) {
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the largest taken is " + std::to_string(largestPixels / 1000000) + " megapixels";
}

ColourPictureRead readColourPicture(const std::string& path, long long largestPixels) {
    auto opened = openToRead(path);
    if (auto* wrong = std::get_if<std::string>(&opened)) return *wrong;
    OpenFile file = std::get<OpenFile>(std::move(opened));
    if (!readPngSignature(file.get())) return std::string("not a PNG file");
    RgbImage image;
    std::string tooLarge;
    PngVisitor visitor;
    // The size from the header chunk, before anything is allocated for the pixels.
    visitor.header = [&](const PngHeader& header) {
        if (static_cast<long long>(header.width) * header.height > largestPixels) {
            tooLarge = tooLargeLine(header.width, header.height, largestPixels);
            return false;
        }
        image.width = int(header.width), image.height = int(header.height);
        image.rgb.resize(std::size_t(header.width) * header.height * 3);
        return true;
    };
    visitor.text = [](std::string_view, const std::uint8_t*, std::size_t) {}; // a capture names nothing
    visitor.row = [&](std::uint32_t y, const std::uint32_t* colours) {
        std::uint8_t* out = &image.rgb[std::size_t(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, out += 3) {
            // A see-through pixel shows the paper it would be printed on.
            const std::uint32_t c = colours[x] == kNoOneColour ? 0xffffff : colours[x];
            out[0] = std::uint8_t(c >> 16), out[1] = std::uint8_t(c >> 8), out[2] = std::uint8_t(c);
        }
    };
    PngReadResult read = readPngAfterSignature(file.get(), visitor);
    if (!tooLarge.empty()) return tooLarge;
    if (!read.problem.empty()) return read.problem;
    return image;
}
