/*
 * Turns a redrawn screen's cheque area into the picture a camera or scanner might give, so that
 * judging code can be run on input whose truth is known. A channel holds linear ink and paper
 * reflectances; the capture blurs them in two passes, applies light, tone curve and noise to each
 * sample, and last of all may send the result through a JPEG encode and decode in memory. The
 * order matters: blur and light act on linear values, noise on the finished 8-bit levels.
 */
#include "tests/support/synthetic_capture.h"

#include "cheque/screen_layout.h"
#include "paper/print_layout.h"
#include "tests/paper/seeded_random.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// How much of the pixel `offset` picture pixels away a point sees, blurred by sigma.
double pixelSeen(double offset, double sigma) {
    if (sigma <= 0) return std::abs(offset) < 0.5 ? 1.0 : 0.0;
    // The Gaussian's mass between the pixel's two edges. Neighbouring pixels share an edge, so the
    // weights of a row of pixels telescope to nearly 1 and an even area keeps its level.
    return normalCdf((offset + 0.5) / sigma) - normalCdf((offset - 0.5) / sigma);
}

} // namespace

CaptureChannel channelFor(const Palette& palette, std::array<double, 3> paperTint) {
    CaptureChannel channel;
    for (int a = 0; a < kAttributeCount; ++a) {
        const std::uint8_t levels[3] = {palette[a].red, palette[a].green, palette[a].blue};
        for (int c = 0; c < 3; ++c) {
            // Ink never quite reaches black, nor the paper quite white.
            double v = std::pow(levels[c] / 63.0, 2.2);
            // Level 63 gives 0.88 and level 0 gives 0.03, each times the tint, so the brightest
            // ink equals the bare paper set below.
            channel.ink[a][c] = (0.03 + 0.85 * v) * paperTint[c];
        }
    }
    for (int c = 0; c < 3; ++c) channel.paper[c] = 0.88 * paperTint[c];
    return channel;
}

RgbImage syntheticCapture(const Framebuffer& redraw, const CaptureChannel& ch) {
    const int s = ch.samplesPerPixel;
    const int w = paper::kChequeWidthPixels, h = paper::kChequeHeightPixels;
    const int reach = 3;
    auto inkAt = [&](int x, int y) -> const std::array<double, 3>& {
        if (x < 0 || y < 0 || x >= w || y >= h) return ch.paper;
        // The mask keeps the ink index within 0 to 15 whatever the framebuffer byte holds.
        return ch.ink[redraw[std::size_t(y + kChequeArea.top) * kScreenWidth + x + kChequeArea.left] & 15];
    };
    // Across first: each sample column against the pixel rows, then down.
    const int rows = h + 2 * reach;
    // One row for each pixel row plus `reach` rows of paper above and below, so row r here is
    // picture row r - reach.
    std::vector<double> across(std::size_t(w * s) * rows * 3, 0.0);
    for (int u = 0; u < w * s; ++u) {
        // Sample centres in picture pixels: with 4 samples a pixel and no shift, u = 0 looks at
        // 0.125, which is 0.375 left of pixel 0's centre.
        double x = (u + 0.5) / s + ch.shiftX;
        int centre = int(std::floor(x));
        for (int qx = centre - reach; qx <= centre + reach; ++qx) {
            double weight = pixelSeen(x - (qx + 0.5), ch.blurSigma);
            if (weight == 0) continue;
            for (int r = 0; r < rows; ++r) {
                const auto& ink = inkAt(qx, r - reach);
                for (int c = 0; c < 3; ++c) across[(std::size_t(r) * w * s + u) * 3 + c] += weight * ink[c];
            }
        }
    }
    RgbImage image{w * s, h * s, std::vector<std::uint8_t>(std::size_t(w * s) * h * s * 3)};
    // The same noise with every C++ library: the standard distributions are each library's own.
    channel::SeededRandom random(ch.seed);
    for (int v = 0; v < h * s; ++v) {
        double y = (v + 0.5) / s + ch.shiftY;
        int centre = int(std::floor(y));
        double down[2 * reach + 1];
        for (int qy = centre - reach; qy <= centre + reach; ++qy) down[qy - centre + reach] = pixelSeen(y - (qy + 0.5), ch.blurSigma);
        for (int u = 0; u < w * s; ++u) {
            double fx = (u + 0.5) / (w * s) - 0.5, fy = (v + 0.5) / (h * s) - 0.5;
            // fx runs from about -0.5 to 0.5, so a lightSlope of 0.2 gives 0.9 of the exposure at
            // the left edge and 1.1 at the right.
            double light = ch.exposure * (1 + ch.lightSlope * fx) * (1 - ch.vignetting * 4 * (fx * fx + fy * fy));
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int qy = centre - reach; qy <= centre + reach; ++qy) {
                    double weight = down[qy - centre + reach];
                    // A large shift can ask for rows beyond the stored ones; the outermost stored
                    // rows are all paper, so repeating them is the same as more paper.
                    int r = std::clamp(qy + reach, 0, rows - 1);
                    if (weight != 0) sum += weight * across[(std::size_t(r) * w * s + u) * 3 + c];
                }
                // The clamp at zero keeps pow from a negative base, which would give NaN. Paper of
                // 0.88 in full light at gamma 2.2 comes to about level 241 before noise.
                double level = 255 * std::pow(std::max(0.0, sum * light), 1 / ch.gamma) + ch.noiseLevels * random.normal();
                image.rgb[(std::size_t(v) * w * s + u) * 3 + c] = std::uint8_t(std::clamp(std::lround(level), 0L, 255L));
            }
        }
    }
    return ch.jpegQuality > 0 ? throughJpeg(image, ch.jpegQuality) : image;
}

std::vector<std::uint8_t> encodeJpeg(const RgbImage& image, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and leaves it to the caller, so it is freed here
    // after the copy; destroying the compressor does not release it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and they would overwrite a
    // quality set earlier.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&image.rgb[std::size_t(cinfo.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The pointer and size are final only once jpeg_finish_compress has flushed the last bytes.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

RgbImage throughJpeg(const RgbImage& image, int quality) {
    // The decoder reads straight from this vector without copying it, so it must live until
    // decompression is finished.
    std::vector<std::uint8_t> bytes = encodeJpeg(image, quality);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Reading the header picks a default output space, so this choice has to come after it and
    // before decompression starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    RgbImage out{int(cinfo.output_width), int(cinfo.output_height), {}};
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out.rgb[std::size_t(cinfo.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}
