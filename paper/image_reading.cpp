/*
 * Picks a decoder by the file's first bytes, whatever its name says. A JPEG is decoded here, row
 * by row, with libjpeg's errors and warnings routed into a JpegErrors that lives beside the
 * decoder; a PNG is handed on by its path. Either way the caller gets a complete picture or one
 * line of text.
 */
#include "paper/image_reading.h"

#include "screen_files/file_input.h"
#include "screen_files/picture_reading.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace paper {

namespace {


// libjpeg's errors jump back to the reader; its warnings (a file cut short, corrupt data
// it papers over) are kept, since a picture with holes cannot be checked.
struct JpegErrors {
    // Stays the first member: the handlers get a pointer to this manager and cast it to the whole
    // JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX] = "";
    bool warned = false;
};

// libjpeg requires that error_exit never returns, hence the jump.
[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->back, 1);
}

void onJpegMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    // Negative levels are warnings, the rest trace messages. Only the first warning's text is
    // kept.
    if (level >= 0 || errors->warned) return;
    errors->warned = true;
    (*cinfo->err->format_message)(cinfo, errors->message);
}

// Everything that needs destroying lives outside the function that may longjmp.
std::string readJpeg(FILE* file, RgbImage& image) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.emit_message = onJpegMessage;
    // Set before the first decoder call, since any of them may fail and jump back here.
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        return std::string("the JPEG is damaged or cut short (") + errors.message + ")";
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // Checked while only the header has been read; 20000 x 5000 is exactly the limit and still
    // passes.
    if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > kLargestCapturePixels) {
        std::string line = tooLargeLine(cinfo.image_width, cinfo.image_height, kLargestCapturePixels);
        jpeg_destroy_decompress(&cinfo);
        return line;
    }
    // Goes between these two calls: reading the header sets the default, starting the decoder acts
    // on it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return "the JPEG's colours cannot be read as RGB";
    }
    image.width = int(cinfo.output_width);
    image.height = int(cinfo.output_height);
    image.rgb.resize(std::size_t(image.width) * image.height * 3);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &image.rgb[std::size_t(cinfo.output_scanline) * image.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Asked only after the last row, as a warning can come at any point of the decoding.
    if (errors.warned) return std::string("the JPEG is damaged or cut short (") + errors.message + ")";
    return "";
}

} // namespace

std::variant<RgbImage, std::string> readCaptureFile(const std::string& path) {
    auto opened = openToRead(path);
    if (auto* wrong = std::get_if<std::string>(&opened)) return "cannot read " + path + ": " + *wrong;
    OpenFile file = std::get<OpenFile>(std::move(opened));
    unsigned char start[8] = {};
    std::size_t got = std::fread(start, 1, sizeof start, file.get());
    if (got >= 3 && start[0] == 0xff && start[1] == 0xd8 && start[2] == 0xff) {
        // The signature test has consumed the first bytes, and the decoder needs them again.
        std::rewind(file.get());
        RgbImage image;
        std::string wrong = readJpeg(file.get(), image);
        if (!wrong.empty()) return wrong;
        return image;
    }
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == 8 && std::memcmp(start, kPngSignature, 8) == 0) {
        file.reset();
        ColourPictureRead read = readColourPicture(path, kLargestCapturePixels);
        if (auto* wrong = std::get_if<std::string>(&read)) return *wrong;
        return std::get<RgbImage>(std::move(read));
    }
    return std::string("not a picture: neither a JPEG nor a PNG file");
}

} // namespace paper
