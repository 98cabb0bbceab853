/*
 * Encodes a run of whole screens as a looping GIF in memory, and replays a GIF file back into
 * whole screens. Encoding first folds repeated frames into the one before, then writes the header,
 * the extensions and the images through giflib, whose output is appended to a vector. Each image
 * after the first is cut down against the frame shown before it, so images must go out in order
 * and stay on screen. Decoding mirrors this by painting the images onto one buffer and copying it
 * after each.
 */
#include "screen_files/gif_animation.h"

#include "app/version.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kNoColour = -1;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel that differs; empty when none does.
Rect changedRect(const Framebuffer& before, const Framebuffer& after) {
    // The edges start crossed over, so the first differing pixel sets all four; a bottom still at
    // -1 means that no row differed.
    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* a = &before[y * kScreenWidth];
        const std::uint8_t* b = &after[y * kScreenWidth];
        if (std::memcmp(a, b, kScreenWidth) == 0) continue;
        top = std::min(top, y), bottom = y;
        for (int x = 0; x < kScreenWidth; ++x)
            if (a[x] != b[x]) left = std::min(left, x), right = std::max(right, x);
    }
    if (bottom < 0) return {};
    // Both edges are inclusive, hence the + 1: differences at x = 10 and x = 14 on row 3 alone
    // give {10, 3, 5, 1}.
    return {left, top, right - left + 1, bottom - top + 1};
}

// A palette entry no frame uses, to mark pixels a frame leaves as they were.
int unusedColour(const std::vector<Framebuffer>& frames) {
    bool used[kAttributeCount] = {};
    for (const Framebuffer& frame : frames)
        for (std::uint8_t a : frame) used[a & 15] = true;
    // When every entry is in use, kNoColour makes putImage write each pixel of the rectangle as it
    // is.
    for (int a = kAttributeCount - 1; a >= 0; --a)
        if (!used[a]) return a;
    return kNoColour;
}

// giflib's write callback: UserData is the vector given to EGifOpen, which must outlive the
// handle. A return shorter than length would count as a failed write.
int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

struct GifWriter {
    GifFileType* gif;

    // Must come directly before the image it governs, since a graphics control block applies to
    // the next image only.
    bool putDelay(int centiseconds, int transparent) {
        GraphicsControlBlock control{};
        // The image stays on screen when its time is up; the next frame's rectangle and
        // see-through pixels rely on what lies beneath.
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = centiseconds;
        control.TransparentColor = transparent == kNoColour ? NO_TRANSPARENT_COLOR : transparent;
        GifByteType bytes[4];
        EGifGCBToExtension(&control, bytes);
        return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
    }

    bool putComment(const std::string& text) {
        return EGifPutComment(gif, text.c_str()) == GIF_OK; // in sub-blocks of 255 at most
    }

    bool putLoopForever() {
        static GifByteType name[] = "NETSCAPE2.0";
        GifByteType times[] = {1, 0, 0}; // sub-block 1: loop count 0, for ever
        // The length 11 leaves out the name's closing zero byte, which is not part of the block.
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif, 11, name) == GIF_OK &&
               EGifPutExtensionBlock(gif, 3, times) == GIF_OK &&
               EGifPutExtensionTrailer(gif) == GIF_OK;
    }

    // The rectangle of `frame`; pixels equal to `before` (if given) see-through.
    bool putImage(const Framebuffer& frame, const Framebuffer* before, Rect r, int transparent) {
        // The null colour map makes the image use the global palette.
        if (EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, nullptr) != GIF_OK) return false;
        std::vector<GifPixelType> line(r.width);
        for (int y = r.top; y < r.top + r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                int i = y * kScreenWidth + r.left + x;
                // With 14 as the free colour, a 3 over a 3 is written as 14, while a 3 over a 5
                // stays 3.
                bool same = before && transparent != kNoColour && (*before)[i] == frame[i];
                line[x] = GifPixelType(same ? transparent : frame[i]);
            }
            if (EGifPutLine(gif, line.data(), r.width) != GIF_OK) return false;
        }
        return true;
    }
};

} // namespace

std::vector<std::uint8_t> encodeGif(const Animation& animation) {
    std::vector<std::uint8_t> bytes;
    // Without this return, shown would stay empty and the shown.back() after the loop would be
    // undefined.
    if (animation.frames.empty()) return bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (!gif) return bytes;
    GifColorType colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = animation.palette[a];
        colours[a] = {eightBitLevel(c.red), eightBitLevel(c.green), eightBitLevel(c.blue)};
    }
    ColorMapObject* map = GifMakeMapObject(kAttributeCount, colours);
    // Has to precede EGifPutScreenDesc, which writes the version into the file's first bytes.
    EGifSetGifVersion(gif, true); // GIF89a: delays, transparency, looping
    GifWriter writer{gif};
    bool ok = map && EGifPutScreenDesc(gif, kScreenWidth, kScreenHeight, 4, 0, map) == GIF_OK &&
              writer.putLoopForever() && writer.putComment(gifComment(animation.reference));
    // giflib has made its own copy of the map by now, so this one can go whether or not the
    // writing worked.
    GifFreeMapObject(map);

    // A frame that changes nothing is left out; the one before it shows the longer.
    struct Shown {
        // Points into animation.frames, which outlives the list.
        const Framebuffer* frame;
        Rect rect;
        int delay;
    };
    std::vector<Shown> shown;
    for (const Framebuffer& frame : animation.frames) {
        // Comparing with the last shown frame equals comparing with the direct predecessor, as the
        // frames left out between them are identical to it.
        Rect r = shown.empty() ? Rect{0, 0, kScreenWidth, kScreenHeight} : changedRect(*shown.back().frame, frame);
        if (r.width == 0)
            shown.back().delay += animation.frameCentiseconds;
        else
            shown.push_back({&frame, r, animation.frameCentiseconds});
    }
    // The last entry already holds one ordinary delay for the final frame, which the pause
    // replaces. At 8 and 300, frames A, B, B give B 16, then 16 + 300 - 8 = 308.
    shown.back().delay += animation.pauseCentiseconds - animation.frameCentiseconds;

    const int transparent = unusedColour(animation.frames);
    const Framebuffer* before = nullptr; // what the viewer has on screen
    for (const Shown& s : shown) {
        if (!ok) break;
        // The first frame gets no transparent colour, as nothing is on screen for it to show
        // through to.
        ok = writer.putDelay(s.delay, before ? transparent : kNoColour) &&
             writer.putImage(*s.frame, before, s.rect, transparent);
        before = s.frame;
    }
    // The close stands first in the test so that it runs even after a failure: it frees the handle
    // and appends the trailer. A partly written file is then dropped.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) bytes.clear();
    return bytes;
}

// The reference, when there is one, takes the first line and the program's name and version the
// second.
std::string gifComment(std::string_view reference) {
    std::string comment = "Software: cheque12 " + std::string(kVersion);
    if (!reference.empty()) comment = "cheque12: " + std::string(reference) + "\n" + comment;
    return comment;
}

GifPlayback readGif(const std::string& path) {
    GifPlayback playback;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return playback;
    // The handle owns the images and extensions read below, so it is closed only on leaving the
    // function, by whichever return.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
        int ignored;
        DGifCloseFile(g, &ignored);
    });
    if (DGifSlurp(gif) != GIF_OK || gif->SWidth != kScreenWidth || gif->SHeight != kScreenHeight ||
        !gif->SColorMap)
        return playback;
    playback.globalColours = gif->SColorMap->ColorCount;
    // A table of fewer than sixteen colours leaves the remaining palette entries at their
    // defaults.
    for (int a = 0; a < std::min(kAttributeCount, playback.globalColours); ++a) {
        const GifColorType& c = gif->SColorMap->Colors[a];
        // Adding 127 rounds to the nearest level: 128 gives (8064 + 127) / 255 = 32, where plain
        // division would give 31.
        playback.palette[a] = {std::uint8_t((c.Red * 63 + 127) / 255), std::uint8_t((c.Green * 63 + 127) / 255),
                               std::uint8_t((c.Blue * 63 + 127) / 255)};
    }
    // The looping block and the comment stand before the first image; a comment's text
    // comes in sub-blocks, each kept as a block of its own.
    if (gif->ImageCount > 0) {
        const SavedImage& first = gif->SavedImages[0];
        bool inComment = false;
        for (int e = 0; e < first.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = first.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                playback.loops = true;
            // A continuation block belongs to whatever came before it, so the flag carries over;
            // this keeps the looping block's count bytes out of the comment.
            if (block.Function == COMMENT_EXT_FUNC_CODE) inComment = true;
            else if (block.Function != CONTINUE_EXT_FUNC_CODE) inComment = false;
            if (inComment) playback.comment.append(reinterpret_cast<const char*>(block.Bytes), block.ByteCount);
        }
    }
    auto screen = std::make_unique<Framebuffer>();
    screen->fill(std::uint8_t(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        // An image without a control block thus has no see-through colour, and its delay stays 0.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& d = image.ImageDesc;
        // One image reaching outside the screen rejects the whole file, including the frames
        // already collected; the writes below depend on this check.
        if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > kScreenWidth || d.Top + d.Height > kScreenHeight)
            return {};
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // The raster is packed to the image's own width, while the screen index steps by
                // kScreenWidth.
                GifByteType p = image.RasterBits[y * d.Width + x];
                if (p != control.TransparentColor) (*screen)[(d.Top + y) * kScreenWidth + d.Left + x] = p;
            }
        // A copy, because the next image is painted over the same buffer.
        playback.frames.push_back(*screen);
        playback.delays.push_back(control.DelayTime);
        playback.areas.push_back(d.Width * d.Height);
    }
    return playback;
}
