#pragma once
// A file written whole or not at all: the bytes go to a new file in the same folder, which
// replaces the file of that name only once every byte is on the disk. A file that was there
// before is kept when anything fails. A name that is no plain file (a device such as
// /dev/stdout, a pipe) is written into directly.
#include <cstdint>
#include <span>
#include <string>

// How the file is made: a secret (a signing key) is its owner's alone, and a file that
// cannot be made again is never replaced.
struct WholeFileWay {
    bool ownerOnly = false;    // mode 0600 rather than every new file's
    bool keepExisting = false; // fail ("File exists") if the name is taken, whatever it is
};

// "" when written, else why not, in a few words (the system's reason where it gave one).
std::string writeFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, WholeFileWay way = {});
