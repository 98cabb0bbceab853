#include "screen_files/raw_image.h"

#include <fstream>

bool writeScreenRaw(const std::string& path, const Framebuffer& pixels, const Palette& palette) {
    std::ofstream file(path, std::ios::binary);
    for (const Rgb6& entry : palette)
        file.put(char(entry.red)).put(char(entry.green)).put(char(entry.blue));
    file.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    file.close();
    return bool(file);
}
