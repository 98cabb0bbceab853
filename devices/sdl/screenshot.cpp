/*
 * Finds the user's pictures folder and writes a picture there as a PNG under a name not yet taken,
 * on a worker thread so that the caller does not wait for the disk. PictureSaver::save copies the
 * picture into a queue; work takes the jobs out in order, hands each to save_ and passes the line
 * it returns to tell_. The mutex guards the queue and the stopping flag that both threads share.
 * Destroying the saver first finishes the jobs still queued.
 */
#include "devices/sdl/screenshot.h"

#include "devices/common/picture_name.h"
#include "devices/posix/terminal.h"
#include "screen_files/png_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// An empty string is refused like null: its first character is the terminating zero.
bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024 and
// 1.
std::string fileName(const std::tm& now, int attempt) {
    return pictureFileName(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                           now.tm_sec, attempt);
}

// One line's value if it is XDG_PICTURES_DIR="...", "" otherwise.
std::string picturesDirOnLine(std::string_view line, std::string_view home) {
    auto skipBlanks = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skipBlanks();
    constexpr std::string_view kName = "XDG_PICTURES_DIR";
    if (!line.starts_with(kName)) return "";
    line.remove_prefix(kName.size());
    skipBlanks();
    // A longer name such as XDG_PICTURES_DIR2 passes the prefix test but ends here, as "2" is not
    // "=".
    if (!line.starts_with("=")) return "";
    line.remove_prefix(1);
    skipBlanks();
    if (!line.starts_with('"')) return "";
    line.remove_prefix(1);
    std::string folder;
    // $HOME counts only as a whole name. With home /home/u, "$HOME/Pictures" starts as /home/u and
    // the loop below adds /Pictures; "$HOMES/x" falls through and is refused as relative.
    if (line.starts_with("$HOME") && (line.substr(5).starts_with('/') || line.substr(5).starts_with('"'))) {
        // Without this, "$HOME/Pictures" would turn into /Pictures at the root.
        if (home.empty()) return "";
        folder = home;
        line.remove_prefix(5);
    } else if (!line.starts_with('/')) {
        return ""; // a relative folder is not allowed
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') return folder;
        // The backslash is dropped and the next character taken literally, so \" puts a quote in
        // the name instead of ending it.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        folder += line[i];
    }
    return ""; // no closing quote
}

// A file that cannot be opened reads as empty text, the same as one that names no folder.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

std::string picturesDirInUserDirs(std::string_view fileText, std::string_view home) {
    std::string found;
    while (!fileText.empty()) {
        std::size_t end = std::min(fileText.find('\n'), fileText.size());
        // A later line that is refused gives "" and leaves the earlier folder standing.
        if (std::string folder = picturesDirOnLine(fileText.substr(0, end), home); !folder.empty())
            found = folder; // as the shell reads it, the last one counts
        // The last line may lack a newline: for "b", end is 1 and the clamp removes 1 character,
        // not 2.
        fileText.remove_prefix(std::min(end + 1, fileText.size()));
    }
    return found;
}

std::string choosePicturesFolder(const char* xdgPicturesDir, std::string_view userDirsFile,
                                 const char* home) {
    if (isAbsolute(xdgPicturesDir)) return xdgPicturesDir;
    // The test also keeps a null home away from string_view, which must not be built from null.
    const std::string_view homeFolder = isAbsolute(home) ? home : "";
    if (std::string named = picturesDirInUserDirs(userDirsFile, homeFolder); !named.empty()) return named;
    return std::string(homeFolder);
}

std::string picturesFolder() {
    const std::string home = homeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string userDirs;
    // An absolute XDG_CONFIG_HOME replaces ~/.config altogether: if it holds no such file, the one
    // under home is not tried.
    if (isAbsolute(configHome))
        userDirs = readFile(std::string(configHome) + "/user-dirs.dirs");
    else if (!home.empty())
        userDirs = readFile(home + "/.config/user-dirs.dirs");
    std::string folder = choosePicturesFolder(std::getenv("XDG_PICTURES_DIR"), userDirs, home.c_str());
    if (!folder.empty()) return folder;
    // No home at all: the current folder, named in full, so that the line says where.
    std::error_code unknown;
    std::string current = std::filesystem::current_path(unknown).string();
    return unknown ? "/tmp" : current;
}

std::string savePicture(const std::string& folder, const Framebuffer& pixels,
                        const Palette& palette, std::string_view reference, const std::tm& now) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // Something that is not a folder is in the way: LLVM's libc++ says "File exists",
    // GCC's "Not a directory", which says what is wrong.
    if (made == std::errc::file_exists) made = std::make_error_code(std::errc::not_a_directory);
    if (made) return "cheque12: cannot save the picture in " + folder + ": " + made.message();
    int error = 0;
    for (int attempt = 1; attempt <= kMostPictureNames; ++attempt) {
        std::string path = (std::filesystem::path(folder) / fileName(now, attempt)).string();
        // O_EXCL: a file that is there already, even one made a moment ago, is left alone.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another attempt; any other error ends the loop. If every name
        // is taken, error stays 0, which picks the last message below.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = errno;
            break;
        }
        errno = 0; // a failure of libpng's own, not of a system call, leaves none
        std::FILE* file = fdopen(fd, "wb");
        bool written = file && writeScreenPng(file, pixels, palette, reference) && std::fflush(file) == 0;
        // Read before closing, which may change errno itself.
        error = errno;
        // Once fdopen succeeds the stream owns fd, so fclose closes both; fd is closed directly
        // only when there is no stream. A failed close counts as a failed save, since the last
        // data may not have been written.
        bool closed = file ? std::fclose(file) == 0 : close(fd) == 0;
        if (written && closed) return "cheque12: picture saved as " + path;
        // O_EXCL means this call created the file, so removing the partial picture cannot delete
        // somebody else's.
        std::remove(path.c_str());
        return "cheque12: cannot save the picture as " + path + ": " +
               (error ? std::strerror(error) : "write failed");
    }
    return "cheque12: cannot save the picture in " + folder + ": " +
           (error ? std::strerror(error) : "every name is taken");
}

PictureSaver::PictureSaver()
    : PictureSaver(
          [](const Framebuffer& pixels, const Palette& palette, std::string_view reference,
             const std::tm& now) { return savePicture(picturesFolder(), pixels, palette, reference, now); },
          [](const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }) {}

PictureSaver::PictureSaver(Save save, Tell tell) : save_(std::move(save)), tell_(std::move(tell)) {}

PictureSaver::~PictureSaver() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wanted_.notify_one();
    // Without a single save there is no thread to join.
    if (worker_.joinable()) worker_.join();
}

void PictureSaver::save(const Framebuffer& pixels, const Palette& palette, std::string_view reference,
                        const std::tm& now) {
    {
        std::lock_guard lock(mutex_);
        // The job owns copies of everything, so the caller may redraw or free its own while the
        // worker is still writing.
        jobs_.push_back({std::make_unique<Framebuffer>(pixels), palette, std::string(reference), now});
    }
    // The thread starts with the first picture. worker_ is not under the mutex, so save must be
    // called from one thread at a time.
    if (!worker_.joinable()) worker_ = std::thread(&PictureSaver::work, this);
    wanted_.notify_one();
}

void PictureSaver::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wanted_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return; // stopping, with nothing left to save
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked during the slow write, so that save can queue another picture meanwhile; the
        // wait above needs the lock held again.
        lock.unlock();
        tell_(save_(*job.pixels, job.palette, job.reference, job.now));
        lock.lock();
    }
}
