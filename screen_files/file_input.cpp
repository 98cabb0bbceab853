/*
 * Turns a path into an open handle that closes itself, or into the system's error text.
 */
#include "screen_files/file_input.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

std::variant<OpenFile, std::string> openToRead(const std::string& path) {
    OpenFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string(std::strerror(errno));
    struct stat status {};
    // If fstat itself fails, the file is still returned as opened.
    if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode))
        return std::string(std::strerror(EISDIR));
    return file;
}
