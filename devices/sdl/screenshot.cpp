#include "devices/sdl/screenshot.h"

#include "screen_files/png_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kMostNamesTried = 1000;

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

// The first line xdg-user-dir prints, "" where it is not installed or fails.
std::string askXdgUserDir() {
    std::FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
    if (!pipe) return "";
    std::array<char, 4096> line{};
    bool read = std::fgets(line.data(), int(line.size()), pipe) != nullptr;
    bool succeeded = pclose(pipe) == 0;
    return read && succeeded ? trimmed(line.data()) : "";
}

std::string fileName(const std::tm& now, int attempt) {
    char stamp[32], name[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &now);
    if (attempt > 1)
        std::snprintf(name, sizeof name, "cheque12-%s-%d.png", stamp, attempt);
    else
        std::snprintf(name, sizeof name, "cheque12-%s.png", stamp);
    return name;
}

} // namespace

std::string choosePicturesFolder(std::string_view xdgUserDirOutput, const char* xdgPicturesDir,
                                 const char* home) {
    if (std::string folder = trimmed(xdgUserDirOutput); !folder.empty()) return folder;
    if (xdgPicturesDir && *xdgPicturesDir) return xdgPicturesDir;
    if (home && *home) return home;
    return ".";
}

std::string picturesFolder() {
    return choosePicturesFolder(askXdgUserDir(), std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"));
}

std::string savePicture(const std::string& folder, const Framebuffer& pixels,
                        const Palette& palette, std::string_view reference, const std::tm& now) {
    std::error_code ignored; // a folder that cannot be made shows up when the file cannot
    std::filesystem::create_directories(folder, ignored);
    int error = 0;
    for (int attempt = 1; attempt <= kMostNamesTried; ++attempt) {
        std::string path = (std::filesystem::path(folder) / fileName(now, attempt)).string();
        // O_EXCL: a file that is there already, even one made a moment ago, is left alone.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = errno;
            break;
        }
        std::FILE* file = fdopen(fd, "wb");
        bool written = file && writeScreenPng(file, pixels, palette, reference) && std::fflush(file) == 0;
        error = errno;
        bool closed = file ? std::fclose(file) == 0 : close(fd) == 0;
        if (written && closed) return "cheque12: picture saved as " + path;
        std::remove(path.c_str());
        return "cheque12: cannot save the picture as " + path + ": " +
               (error ? std::strerror(error) : "write failed");
    }
    return "cheque12: cannot save the picture in " + folder + ": " +
           (error ? std::strerror(error) : "every name is taken");
}
