#pragma once
// Files opened to read, for the readers of pictures and captures.
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<FILE, FileCloser>;

// The file at path, open to read; else why not, in strerror's words. A folder is refused
// here, as "Is a directory": opened, it would only fail to read, as a file of no format.
std::variant<OpenFile, std::string> openToRead(const std::string& path);
