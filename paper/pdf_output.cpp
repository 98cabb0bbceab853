/*
 * Draws the page onto a cairo PDF surface whose bytes cairo streams into a vector through
 * appendBytes. The context is first set to millimetres from the slip's origin, then the picture is
 * painted, then the rectangles. The bytes are whole only once the surface is finished, so the
 * statuses are read after that.
 */
#include "paper/pdf_output.h"

#include "app/version.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstring>
#include <memory>

namespace paper {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// The closure is pagePdf's vector, declared there before the surface so that it outlives it.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The cheque area as cairo's 32-bit pixels (0x00RRGGBB in the machine's order).
Surface chequeSurface(const RgbImage& cheque) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cheque.width, cheque.height),
                    &cairo_surface_destroy);
    // On failure cairo returns a surface in an error state, not null. It has no pixels to write,
    // so it goes back as it is and pagePdf reads its status.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return surface;
    // Cairo wants a flush before its pixels are touched directly and mark_dirty afterwards.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < cheque.height; ++y) {
        for (int x = 0; x < cheque.width; ++x) {
            const std::uint8_t* p = &cheque.rgb[(std::size_t(y) * cheque.width + x) * 3];
            // Red 0x12, green 0x34, blue 0x56 make 0x00123456, copied as one word so that the
            // machine's byte order is kept.
            const std::uint32_t pixel = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            std::memcpy(data + std::size_t(y) * stride + std::size_t(x) * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

void setColour(cairo_t* cr, Rgb8 colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

} // namespace

std::variant<std::vector<std::uint8_t>, std::string> pagePdf(const PrintedPage& page, const std::string& title) {
    std::vector<std::uint8_t> bytes;
    Surface pdf(cairo_pdf_surface_create_for_stream(appendBytes, &bytes, page.paper.widthMm * kPointsPerMillimetre,
                                                    page.paper.heightMm * kPointsPerMillimetre),
                &cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    const std::string creator = std::string("cheque12 ") + kVersion;
    cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    Context cr(cairo_create(pdf.get()), &cairo_destroy);
    // Scaling comes before the translation, so the offset is itself in millimetres: 30 moves the
    // origin about 85 points.
    cairo_scale(cr.get(), kPointsPerMillimetre, kPointsPerMillimetre);
    cairo_translate(cr.get(), page.slipOnPage.x, page.slipOnPage.y);

    // The picture: one image, each of its pixels a 0.30 mm square, never smoothed.
    Surface cheque = chequeSurface(page.cheque);
    // The saved state confines the 0.30 scale to the picture; without the restore, the rectangles
    // below would shrink too.
    cairo_save(cr.get());
    cairo_scale(cr.get(), kMillimetresPerPicturePixel, kMillimetresPerPicturePixel);
    cairo_set_source_surface(cr.get(), cheque.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr.get(), 0, 0, page.cheque.width, page.cheque.height);
    cairo_fill(cr.get());
    cairo_restore(cr.get());

    // The rest: each run of rectangles of one colour filled as one path, so that a renderer
    // that smooths edges leaves no seam where two of them meet.
    const auto& rectangles = page.rectangles;
    // The header has no increment: either the picture branch steps on, or the inner loop does,
    // taking at least the rectangle whose colour it was given. A picture entry also ends a run, so
    // black, black, picture, black makes two fills.
    for (std::size_t i = 0; i < rectangles.size();) {
        if (rectangles[i].part == PrintedPart::picture) {
            ++i;
            continue;
        }
        const Rgb8 colour = rectangles[i].colour;
        for (; i < rectangles.size() && rectangles[i].part != PrintedPart::picture && rectangles[i].colour == colour; ++i) {
            const PrintedRectangle& r = rectangles[i];
            cairo_rectangle(cr.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        setColour(cr.get(), colour);
        cairo_fill(cr.get());
    }
    cairo_show_page(cr.get());
    cr.reset();
    // Finishing writes the rest of the document through appendBytes, so it must come before the
    // status check and the return.
    cairo_surface_finish(pdf.get());
    if (cairo_status_t status = cairo_surface_status(pdf.get()); status != CAIRO_STATUS_SUCCESS)
        return std::string(cairo_status_to_string(status));
    // An image surface that could not be made is reported here, since chequeSurface gives no
    // message itself.
    if (cairo_status_t status = cairo_surface_status(cheque.get()); status != CAIRO_STATUS_SUCCESS)
        return std::string(cairo_status_to_string(status));
    return bytes;
}

} // namespace paper
