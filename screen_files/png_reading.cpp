/*
 * Decodes a PNG as a stream, holding two rows at a time and not the whole picture. The caller
 * first takes the signature with readPngSignature, then readPngAfterSignature runs a PngReader
 * over the chunks. The header fixes the row sizes, palette and transparency are gathered before
 * the pixels, and the pixel chunks are inflated into a row buffer. Each full row is unfiltered,
 * turned into colours and given to the visitor, which also gets the header and the text chunks.
 * Any fault is thrown as a Refusal from wherever it is met, and comes out as the line of the
 * result.
 */
#include "screen_files/png_reading.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The widest picture read: past this, a row alone would take hundreds of megabytes.
constexpr std::uint32_t kWidestPicture = 1u << 24;

// Why the file cannot be read, thrown from wherever that is found.
struct Refusal {
    std::string line;
};
// Gives the reasons for a broken file one common wording. It does not return, so the checks that
// call it need no else.
[[noreturn]] void damaged(const std::string& why) {
    throw Refusal{"the file is damaged or cut short (" + why + ")"};
}

// Each byte is widened before its shift: a byte of 0x80 or more moved up 24 places would not fit a
// signed int.
std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The 0 for an unknown type does not reach the row arithmetic, because readHeader has refused such
// types through validDepth by then.
int channelsOf(int colourType) {
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // red, green, blue
    case 3: return 1; // palette index
    case 4: return 2; // grey, alpha
    case 6: return 4; // red, green, blue, alpha
    default: return 0;
    }
}

bool validDepth(int colourType, int depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// Chosen without branches: a photo's noise leaves them unpredictable.
int paeth(int left, int up, int upLeft) {
    // Picks the neighbour closest to left + up - upLeft. With left 10, up 20 and upLeft 12 the
    // estimate is 18, the distances are 8, 2 and 6, and up is chosen. On a tie left goes before
    // up, and up before upLeft; the encoder made the same choice, so changing this order would
    // spoil the picture.
    int estimate = left + up - upLeft;
    int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
    const int nearer = toUp <= toUpLeft ? up : upLeft;
    // All ones when left wins and zero otherwise, so the masks below keep exactly one of the two
    // values. The single & evaluates both comparisons without a branch.
    const int leftWins = -int((toLeft <= toUp) & (toLeft <= toUpLeft));
    return (left & leftWins) | (nearer & ~leftWins);
}

// A row's Paeth filter undone for `Bytes` bytes a pixel, each pixel's left neighbour kept at
// hand rather than read back from the row just written.
template <std::size_t Bytes>
void undoPaeth(std::uint8_t* line, const std::uint8_t* above, std::size_t rowBytes) {
    // Both start at zero because the pixels to the left of a row's first one count as zero.
    std::array<int, Bytes> left{}, upLeft{};
    for (std::size_t i = 0; i + Bytes <= rowBytes; i += Bytes)
        for (std::size_t c = 0; c < Bytes; ++c) {
            const int up = above[i + c];
            // The sum wraps at 256, as the filter is defined: 250 + 10 gives 4. `left` must hold
            // this restored value, since the next pixel is predicted from it.
            left[c] = std::uint8_t(line[i + c] + paeth(left[c], up, upLeft[c]));
            line[i + c] = std::uint8_t(left[c]);
            upLeft[c] = up;
        }
}

// Made afresh for one file, as its members carry the state from chunk to chunk. The file and the
// visitor are borrowed and must outlive it.
class PngReader {
  public:
    PngReader(std::FILE* file, const PngVisitor& visitor) : file_(file), visitor_(visitor) {}
    // Runs also when a Refusal leaves read() half way, so zlib's memory is released. The flag
    // keeps inflateEnd from a stream that was not started.
    ~PngReader() {
        if (inflating_) inflateEnd(&stream_);
    }

    // Takes one chunk a turn until the end chunk, or until the visitor turns the header down. Each
    // branch must consume its chunk's data and CRC exactly, or the next turn would start in the
    // wrong place.
    PngReadResult read() {
        for (bool first = true;; first = false) {
            std::uint8_t start[8];
            readExactly(start, 8, "it ends before its end chunk");
            const std::uint32_t length = bigEndian(start);
            const std::string type(reinterpret_cast<const char*>(start + 4), 4);
            if (length > 0x7fffffffu) damaged("a chunk's length is out of range");
            if (!std::all_of(type.begin(), type.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
                damaged("a chunk's name is not four letters");
            // One comparison catches both faults: a first chunk that is not the header, and a
            // later one that is.
            if (first != (type == "IHDR")) damaged(first ? "it does not begin with its header" : "it has a second header");
            // The CRC covers the type and the data but not the length. It is restarted here,
            // readData extends it, and checkCrc compares it.
            crc_ = crc32(0, start + 4, 4);
            // Pixel chunks must follow one another directly. Once another chunk has come after
            // them, readPixels refuses any more.
            if (type != "IDAT" && sawPixels_) pixelsEnded_ = true;
            if (type == "IHDR") {
                if (!readHeader(length)) return result_;
            } else if (type == "PLTE" || type == "tRNS") {
                readColours(type, length);
            } else if (type == "IDAT") {
                readPixels(length);
            } else if (type == "IEND") {
                checkCrc(type);
                if (!sawPixels_) damaged("it has no pixels");
                // The stream may stop early with every CRC right, so the rows are counted as well.
                if (y_ < header_.height)
                    damaged("it has " + std::to_string(y_) + " of its " + std::to_string(header_.height) + " rows");
                return result_;
            } else {
                readOther(type, length);
            }
        }
    }

  private:
    // The next `size` bytes, counted into the chunk's CRC.
    void readExactly(std::uint8_t* to, std::size_t size, const char* whyShort) {
        if (std::fread(to, 1, size, file_) != size) damaged(whyShort);
    }
    // A chunk's data goes through here to be counted into the CRC. The chunk's length and its
    // stored CRC, which are not part of that sum, are fetched with readExactly.
    void readData(std::uint8_t* to, std::size_t size) {
        readExactly(to, size, "it ends inside a chunk");
        crc_ = crc32(crc_, to, uInt(size));
    }
    // Allocates the claimed length at once, so each caller bounds it first: 13 for the header, 768
    // for colours, kLargestChunk for the rest.
    std::vector<std::uint8_t> readWhole(std::uint32_t length) {
        std::vector<std::uint8_t> data(length);
        if (length) readData(data.data(), length);
        return data;
    }
    // A chunk's data taken in pieces, so that one claiming gigabytes costs no more memory
    // than a small one.
    template <typename Take>
    void readInPieces(std::uint32_t length, Take take) {
        std::array<std::uint8_t, 64 * 1024> piece;
        for (std::uint32_t left = length; left > 0;) {
            const std::uint32_t size = std::min<std::uint32_t>(left, piece.size());
            readData(piece.data(), size);
            take(piece.data(), size);
            left -= size;
        }
    }
    // Call it once all the chunk's data has been read: the stored CRC is the four bytes that
    // follow.
    void checkCrc(const std::string& type) {
        std::uint8_t stored[4];
        readExactly(stored, 4, "it ends inside a chunk");
        if (bigEndian(stored) != std::uint32_t(crc_)) damaged("the CRC of its " + type + " chunk does not match");
    }

    // False means just that the visitor declined; a bad header throws. The CRC is checked before
    // any field is used, so a changed byte is reported as damage and not as an odd size.
    bool readHeader(std::uint32_t length) {
        if (length != 13) damaged("its header is not 13 bytes");
        std::vector<std::uint8_t> data = readWhole(length);
        checkCrc("IHDR");
        header_.width = bigEndian(&data[0]);
        header_.height = bigEndian(&data[4]);
        header_.bitDepth = data[8];
        header_.colourType = data[9];
        header_.interlaced = data[12] == 1;
        if (header_.width == 0 || header_.height == 0 || header_.width > 0x7fffffffu || header_.height > 0x7fffffffu)
            damaged("its size is out of range");
        if (!validDepth(header_.colourType, header_.bitDepth))
            damaged("colour type " + std::to_string(header_.colourType) + " at " + std::to_string(header_.bitDepth) +
                    " bits is no PNG's");
        if (data[10] != 0 || data[11] != 0 || data[12] > 1) damaged("an unknown compression, filter or interlace method");
        // Asked before the two limits below, so the visitor can turn a picture down for its own
        // reason, such as its size, before interlacing is mentioned.
        if (!visitor_.header(header_)) return false;
        if (header_.interlaced) throw Refusal{"an interlaced PNG, which is not read here: save it without interlacing"};
        // At 2^24 pixels of at most 8 bytes, a row is 128 MiB, which still fits the 32-bit counts
        // given to zlib.
        if (header_.width > kWidestPicture)
            throw Refusal{"a picture over " + std::to_string(kWidestPicture) + " pixels wide is not read"};
        channels_ = channelsOf(header_.colourType);
        const std::size_t bitsPerPixel = std::size_t(channels_) * header_.bitDepth;
        // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes.
        rowBytes_ = (std::size_t(header_.width) * bitsPerPixel + 7) / 8;
        // How far back the filters look for the left neighbour. It is at least one byte, so with
        // 4-bit pixels they compare with the byte before, not the pixel before; 16-bit RGBA gives
        // 8.
        bytesPerPixel_ = std::max<std::size_t>(1, bitsPerPixel / 8);
        return true;
    }

    void readColours(const std::string& type, std::uint32_t length) {
        if (sawPixels_) damaged("its " + type + " chunk comes after the pixels");
        if (length > 256 * 3) damaged("its " + type + " chunk is too long");
        std::vector<std::uint8_t> data = readWhole(length);
        checkCrc(type);
        if (type == "PLTE") {
            if (length % 3 != 0 || length == 0) damaged("its palette is not whole colours");
            palette_.assign(length / 3, 0);
            for (std::size_t i = 0; i < palette_.size(); ++i)
                palette_[i] = std::uint32_t(data[3 * i]) << 16 | std::uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
            // A 4-bit pixel can name 16 colours, so a 17th entry is refused.
            if (header_.colourType == 3 && palette_.size() > (1u << header_.bitDepth))
                damaged("its palette has more colours than its pixels can name");
        } else if (header_.colourType == 3) {
            // May be shorter than the palette: colourOf takes the entries beyond its end as
            // opaque.
            paletteAlpha_ = std::move(data);
        } else {
            // The one level (grey) or colour (red, green, blue) shown see-through, 16 bits each.
            if (length != std::size_t(channels_) * 2 || (header_.colourType & 4)) damaged("its tRNS chunk does not fit its colours");
            // Kept at the file's own depth and compared before any scaling, so that in a 16-bit
            // picture 0x1234 does not also match 0x1235.
            transparent_.clear();
            for (int c = 0; c < channels_; ++c) transparent_.push_back(std::uint32_t(data[2 * c]) << 8 | data[2 * c + 1]);
        }
    }

    void readPixels(std::uint32_t length) {
        if (pixelsEnded_) damaged("its pixels are split by another chunk");
        if (!sawPixels_) {
            if (header_.colourType == 3 && palette_.empty()) damaged("it has no palette");
            // Set up at the first pixel chunk alone: the compressed stream runs on through the
            // later ones, and a row may begin in one chunk and end in the next.
            sawPixels_ = true;
            if (inflateInit(&stream_) != Z_OK) damaged("zlib would not start");
            inflating_ = true;
            // One byte more than the pixels, for the filter type in front. The row above the first
            // counts as zeros.
            row_.assign(rowBytes_ + 1, 0);
            above_.assign(rowBytes_, 0);
            colours_.resize(header_.width);
        }
        // What goes wrong inside the chunk is told once its CRC is known: a changed byte is
        // said as such, not as the nonsense it inflates to.
        std::optional<Refusal> wrong;
        // After a fault the remaining pieces are still read, though no longer inflated, because
        // the CRC needs the whole chunk.
        readInPieces(length, [&](std::uint8_t* data, std::uint32_t size) {
            if (wrong) return;
            try {
                inflatePiece(data, size);
            } catch (Refusal& refusal) {
                wrong = std::move(refusal);
            }
        });
        // Rows of this chunk may have reached the visitor before a mismatch shows, so what it
        // gathered stands for a whole picture only if the read ends without a refusal.
        checkCrc("IDAT");
        if (wrong) throw *wrong;
    }

    void inflatePiece(std::uint8_t* data, std::uint32_t size) {
        stream_.next_in = data;
        stream_.avail_in = size;
        // Stops at the picture's height, so surplus data after the last row is ignored and the
        // visitor gets no row beyond those announced.
        while (stream_.avail_in > 0 && !streamEnded_ && y_ < header_.height) {
            // Aimed at the part of the row still missing, so a row can arrive over several pieces:
            // with 100 of 321 bytes filled, room for 221 is offered.
            stream_.next_out = row_.data() + filled_;
            stream_.avail_out = uInt(row_.size() - filled_);
            int result = inflate(&stream_, Z_NO_FLUSH);
            // Z_BUF_ERROR says only that no progress was possible this time, which is not a fault
            // in the data.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                damaged(std::string("its pixels do not inflate: ") + (stream_.msg ? stream_.msg : "zlib error"));
            streamEnded_ = result == Z_STREAM_END;
            filled_ = row_.size() - stream_.avail_out;
            if (filled_ == row_.size()) finishRow();
        }
    }

    // The row's filter undone, its pixels' colours handed over.
    void finishRow() {
        const std::uint8_t filter = row_[0];
        std::uint8_t* line = row_.data() + 1;
        // Held locally: the row's bytes could alias the reader's own members.
        const std::size_t bpp = bytesPerPixel_, bytes = rowBytes_;
        const std::uint8_t* above = above_.data();
        switch (filter) {
        case 0: break;
        case 1:
            // Runs forwards, since each byte needs its left neighbour already restored. The first
            // pixel has none and stays as it is.
            for (std::size_t i = bpp; i < bytes; ++i) line[i] = std::uint8_t(line[i] + line[i - bpp]);
            break;
        case 2:
            for (std::size_t i = 0; i < bytes; ++i) line[i] = std::uint8_t(line[i] + above[i]);
            break;
        case 3:
            // The average is taken in int, so the sum keeps its ninth bit: 200 and 100 give 150,
            // where a sum cut to a byte would give 22.
            for (std::size_t i = 0; i < bytes; ++i)
                line[i] = std::uint8_t(line[i] + ((i >= bpp ? line[i - bpp] : 0) + above[i]) / 2);
            break;
        case 4:
            // For 3 and 4 bytes a pixel the count is fixed at compile time; other sizes go byte by
            // byte to the same result.
            if (bpp == 3) undoPaeth<3>(line, above, bytes);
            else if (bpp == 4) undoPaeth<4>(line, above, bytes);
            else
                for (std::size_t i = 0; i < bytes; ++i)
                    line[i] = std::uint8_t(line[i] + paeth(i >= bpp ? line[i - bpp] : 0, above[i], i >= bpp ? above[i - bpp] : 0));
            break;
        default: damaged("row " + std::to_string(y_) + " has an unknown filter type " + std::to_string(filter));
        }
        toColours(line);
        // colours_ is overwritten by the next row, so a visitor that wants to keep the colours
        // must copy them.
        visitor_.row(y_, colours_.data());
        // The next row's filters refer to restored bytes, so the copy has to come after the
        // switch.
        std::copy(line, line + rowBytes_, above_.begin());
        filled_ = 0;
        ++y_;
    }

    // Sample c of pixel x, as stored: 1 to 16 bits.
    std::uint32_t sample(const std::uint8_t* line, std::size_t x, int c) const {
        const int depth = header_.bitDepth;
        const std::size_t at = x * channels_ + c;
        if (depth == 8) return line[at];
        if (depth == 16) return std::uint32_t(line[2 * at]) << 8 | line[2 * at + 1];
        const std::size_t bit = at * depth;
        // Samples are packed from the high bits down. At 4 bits, sample 2 starts at bit 8 and is
        // shifted down by 4, while sample 3 starts at bit 12 and is not shifted.
        return (line[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
    }

    // A sample as an 8-bit level; false for a 16-bit one between two of them.
    bool eightBit(std::uint32_t value, std::uint32_t& level) const {
        switch (header_.bitDepth) {
        case 16:
            // An 8-bit level v widened to 16 bits is v * 257: 0x8080 is 128 * 257 and passes,
            // while 0x8081 leaves 1 over and has no 8-bit equal.
            level = value / 257;
            return value % 257 == 0;
        case 8: level = value; return true;
        // The divisor is 1, 3 or 15, each of which divides 255, so nothing is rounded: 5 of 15
        // gives 85.
        default: level = value * 255 / ((1u << header_.bitDepth) - 1); return true;
        }
    }

    // Gives kNoOneColour wherever the pixel is not fully opaque or has no exact 8-bit colour, so
    // an approximate colour is not passed off as the real one.
    std::uint32_t colourOf(const std::uint8_t* line, std::size_t x) const {
        std::uint32_t raw[4];
        for (int c = 0; c < channels_; ++c) raw[c] = sample(line, x, c);
        if (header_.colourType == 3) {
            if (raw[0] >= palette_.size()) damaged("a pixel's index is beyond its palette");
            // Any alpha below 255 lets the background through, so the entry's own colour is not
            // what would be seen.
            return raw[0] < paletteAlpha_.size() && paletteAlpha_[raw[0]] != 255 ? kNoOneColour : palette_[raw[0]];
        }
        const int colourChannels = header_.colourType & 2 ? 3 : 1;
        if (!transparent_.empty() && std::equal(transparent_.begin(), transparent_.end(), raw)) return kNoOneColour;
        if (header_.colourType & 4) {
            // Full alpha at this depth, 255 or 65535. The alpha sample follows the colour ones:
            // raw[1] for grey, raw[3] for RGB.
            const std::uint32_t opaque = (1u << header_.bitDepth) - 1;
            if (raw[colourChannels] != opaque) return kNoOneColour;
        }
        std::uint32_t level[3];
        for (int c = 0; c < colourChannels; ++c)
            if (!eightBit(raw[c], level[c])) return kNoOneColour;
        if (colourChannels == 1) level[1] = level[2] = level[0];
        return level[0] << 16 | level[1] << 8 | level[2];
    }

    void toColours(const std::uint8_t* line) {
        // Screenshots are 8-bit RGB or RGBA, and large: their pixels taken straight.
        if (header_.bitDepth == 8 && transparent_.empty() && (header_.colourType == 2 || header_.colourType == 6)) {
            // Must agree with colourOf, which handles the other forms. A see-through colour rules
            // this path out, since each pixel would have to be compared with it.
            const bool alpha = header_.colourType == 6;
            for (std::size_t x = 0; x < header_.width; ++x, line += channels_)
                colours_[x] = alpha && line[3] != 255 ? kNoOneColour
                                                      : std::uint32_t(line[0]) << 16 | std::uint32_t(line[1]) << 8 | line[2];
            return;
        }
        for (std::size_t x = 0; x < header_.width; ++x) colours_[x] = colourOf(line, x);
    }

    void readOther(const std::string& type, std::uint32_t length) {
        const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
        // Bit 0x20 is what makes an ASCII letter small. A capital first letter marks a chunk the
        // picture cannot be understood without, so it is refused, while others may be skipped.
        if (!(type[0] & 0x20)) damaged("an unknown critical chunk " + type);
        if (length > kLargestChunk) {
            // Passed over unread, yet checked: a chunk cut short is a file cut short.
            readInPieces(length, [](std::uint8_t*, std::uint32_t) {});
            checkCrc(type);
            // Lets the caller tell "no such text" from "a text too long to look at".
            if (text) result_.chunkPassedOver = true;
            return;
        }
        std::vector<std::uint8_t> data = readWhole(length);
        checkCrc(type);
        // Other chunks have been read for their CRC alone and are dropped. The data lives only for
        // this call, so the visitor must copy what it keeps.
        if (text) visitor_.text(type, data.data(), data.size());
    }

    std::FILE* file_;
    const PngVisitor& visitor_;
    PngReadResult result_;
    uLong crc_ = 0;
    PngHeader header_;
    int channels_ = 0;
    std::size_t rowBytes_ = 0, bytesPerPixel_ = 0;
    std::vector<std::uint32_t> palette_;
    std::vector<std::uint8_t> paletteAlpha_;
    std::vector<std::uint32_t> transparent_; // the raw samples of the see-through colour
    z_stream stream_{};
    bool inflating_ = false, sawPixels_ = false, pixelsEnded_ = false, streamEnded_ = false;
    std::vector<std::uint8_t> row_, above_; // this row with its filter byte, and the row above, unfiltered
    // Bytes of row_ inflated so far, kept between pieces and chunks.
    std::size_t filled_ = 0;
    // Rows finished, which is also the number of the row being filled.
    std::uint32_t y_ = 0;
    std::vector<std::uint32_t> colours_;
};

} // namespace

// Leaves the file just after the eight bytes, where readPngAfterSignature expects it. After a
// mismatch the position is not put back, so a caller trying another format must rewind.
bool readPngSignature(std::FILE* file) {
    std::uint8_t start[8];
    return std::fread(start, 1, 8, file) == 8 && std::memcmp(start, kSignature, 8) == 0;
}

// Only a Refusal becomes a result line here. Anything else thrown, such as std::bad_alloc or an
// exception from the visitor, passes on to the caller.
PngReadResult readPngAfterSignature(std::FILE* file, const PngVisitor& visitor) {
    try {
        return PngReader(file, visitor).read();
    } catch (const Refusal& refusal) {
        return {refusal.line, false};
    }
}
