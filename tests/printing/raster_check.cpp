// Checks a printed page's PNG against the picture it prints, for the tests: every picture
// pixel's centre, found from the page's layout alone, holds that pixel's colour exactly,
// and each mark's middle is black.
//   raster_check PAGE.png PICTURE.png DPI a4|letter
#include "paper/print_layout.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

bool readPng(const char* path, Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: raster_check PAGE.png PICTURE.png DPI a4|letter\n");
        return 2;
    }
    Image page, picture;
    if (!readPng(argv[1], page) || !readPng(argv[2], picture)) {
        std::fprintf(stderr, "raster_check: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const double dpi = std::atof(argv[3]);
    const paper::PaperSize& paperSize = std::string(argv[4]) == "letter" ? paper::kLetter : paper::kA4;
    const double pixelsPerMm = dpi / 25.4;
    const int width = int(std::lround(paperSize.widthMm * pixelsPerMm));
    const int height = int(std::lround(paperSize.heightMm * pixelsPerMm));
    // Renderers round the page's size either way.
    if (std::abs(page.width - width) > 1 || std::abs(page.height - height) > 1) {
        std::printf("the page is %d x %d pixels, not %d x %d\n", page.width, page.height, width, height);
        return 1;
    }
    const double left = paper::chequeLeftOnPageMm(paperSize), top = paper::kChequeTopOnPageMm;
    auto pagePixel = [&](double xMm, double yMm) {
        return page.at(int(std::floor((left + xMm) * pixelsPerMm)), int(std::floor((top + yMm) * pixelsPerMm)));
    };
    long wrong = 0;
    for (int y = 0; y < paper::kChequeHeightPixels; ++y) {
        for (int x = 0; x < paper::kChequeWidthPixels; ++x) {
            const unsigned char* printed = pagePixel((x + 0.5) * paper::kMillimetresPerPicturePixel,
                                                     (y + 0.5) * paper::kMillimetresPerPicturePixel);
            const unsigned char* expected = picture.at(kChequeArea.left + x, kChequeArea.top + y);
            if (std::memcmp(printed, expected, 3) != 0 && wrong++ < 5)
                std::printf("picture pixel (%d, %d): printed %d,%d,%d, not %d,%d,%d\n", kChequeArea.left + x,
                            kChequeArea.top + y, printed[0], printed[1], printed[2], expected[0], expected[1],
                            expected[2]);
        }
    }
    for (const paper::SlipPoint& centre : paper::kMarkCentres) {
        for (double d : {-2.5, 0.0, 2.5}) {
            const unsigned char* p = pagePixel(centre.x + d, centre.y - d);
            if (p[0] + p[1] + p[2] != 0 && wrong++ < 5)
                std::printf("the mark at (%.1f, %.1f) mm is not black there\n", centre.x, centre.y);
        }
    }
    if (wrong) std::printf("%ld pixels wrong\n", wrong);
    return wrong ? 1 : 0;
}
