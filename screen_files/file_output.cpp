#include "screen_files/file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef _WIN32
// Windows (the snapshot tool built with mingw): the same through the C library, the new
// file moved over the old one (std::filesystem::rename replaces it there too).
std::string writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, WholeFileWay way) {
    std::error_code taken;
    if (way.keepExisting && std::filesystem::exists(path, taken)) return std::strerror(EEXIST);
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    int failure = errno;
    if (std::fclose(file) != 0 && ok) ok = false, failure = errno;
    std::error_code moved;
    if (ok) std::filesystem::rename(temporary, path, moved);
    if (ok && !moved) return "";
    std::remove(temporary.c_str());
    return ok ? moved.message() : (failure ? std::strerror(failure) : "write failed");
}
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(int error) { return error ? std::strerror(error) : "write failed"; }

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(std::size_t(written));
    }
    return true;
}

// Into something that is not a plain file, such as /dev/stdout or a pipe: straight in.
std::string writeInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return reason(errno);
    errno = 0;
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (close(fd) != 0 && ok) ok = false, error = errno;
    return ok ? "" : reason(error);
}

} // namespace

std::string writeFileWhole(const std::string& given, std::span<const std::uint8_t> bytes, WholeFileWay way) {
    // A link is followed, so that the file it names is replaced rather than the link.
    std::error_code error;
    std::filesystem::path target = std::filesystem::weakly_canonical(given, error);
    if (error) target = given;
    const std::string path = target.string();
    struct stat status;
    if (way.keepExisting && lstat(given.c_str(), &status) == 0) return std::strerror(EEXIST);
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return writeInPlace(path, bytes);

    std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string hidden(1, '.');
    hidden.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / hidden).string();
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return reason(errno);
    // mkstemp makes the file its owner's alone; a picture is as readable as any new file.
    mode_t mask = umask(0);
    umask(mask);
    errno = 0;
    bool ok = fchmod(fd, way.ownerOnly ? 0600 : 0666 & ~mask) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) ok = false, failure = errno;
    // A link, unlike a rename, fails where the name has been taken in the meantime.
    if (ok && way.keepExisting && link(name.data(), path.c_str()) != 0) ok = false, failure = errno;
    if (ok && !way.keepExisting && std::rename(name.data(), path.c_str()) != 0) ok = false, failure = errno;
    if (ok && way.keepExisting) unlink(name.data());
    if (ok) return "";
    unlink(name.data());
    return reason(failure);
}
#endif
