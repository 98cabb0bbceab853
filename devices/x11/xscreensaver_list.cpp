#include "devices/x11/xscreensaver_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line goes on in the next when it ends in an odd number of backslashes.
bool continues(std::string_view line) {
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

struct Line {
    std::size_t begin, end; // offsets of its text, without the newline
};

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back({begin, end});
        begin = end + 1;
    }
    return lines;
}

// The first and last line of the `programs:` setting; nullopt where there is none.
std::optional<std::pair<std::size_t, std::size_t>> programsSetting(std::string_view text,
                                                                   const std::vector<Line>& lines) {
    bool continued = false; // the line is the rest of the setting before it
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        bool wasContinued = continued;
        continued = continues(line);
        if (wasContinued) continue;
        std::string_view key = trimmed(line);
        if (!key.starts_with("programs")) continue;
        key.remove_prefix(8);
        if (!trimmed(key).starts_with(':')) continue;
        std::size_t last = i;
        while (last + 1 < lines.size() &&
               continues(text.substr(lines[last].begin, lines[last].end - lines[last].begin)))
            ++last;
        return std::pair{i, last};
    }
    return std::nullopt;
}

// The hacks of the setting's value, one a line: the continuations joined and the value's
// "\n" read as the end of a line.
std::vector<std::string> hacksOf(std::string_view text, const std::vector<Line>& lines, std::size_t first,
                                 std::size_t last) {
    std::string value;
    for (std::size_t i = first; i <= last; ++i) {
        std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        if (i < last) line.remove_suffix(1); // the backslash that continues it
        value += line;
    }
    value.erase(0, value.find(':') + 1);
    std::vector<std::string> hacks(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            hacks.emplace_back();
            ++i;
        } else {
            hacks.back() += value[i];
        }
    }
    return hacks;
}

// The program a hack's line runs, without its folder: past a leading "-" (disabled), a
// "visual:" and a "quoted name", as XScreenSaver reads the line.
std::string_view programOf(std::string_view hack) {
    hack = trimmed(hack);
    if (hack.starts_with('-')) hack = trimmed(hack.substr(1));
    std::size_t word = hack.find_first_of(": \t\"");
    if (word != std::string_view::npos && hack[word] == ':') hack = trimmed(hack.substr(word + 1));
    if (hack.starts_with('"')) {
        std::size_t close = hack.find('"', 1);
        hack = close == std::string_view::npos ? std::string_view{} : trimmed(hack.substr(close + 1));
    }
    hack = hack.substr(0, hack.find_first_of(kBlanks));
    std::size_t slash = hack.rfind('/');
    return slash == std::string_view::npos ? hack : hack.substr(slash + 1);
}

std::string entryLine() {
    return "\t\t\t\t" + std::string(kXScreenSaverEntry) + "\t\t\\n";
}

} // namespace

bool listsCheque12(std::string_view settings) {
    std::vector<Line> lines = linesOf(settings);
    auto setting = programsSetting(settings, lines);
    if (!setting) return false;
    for (const std::string& hack : hacksOf(settings, lines, setting->first, setting->second))
        if (programOf(hack) == "cheque12") return true;
    return false;
}

std::optional<std::string> withCheque12Listed(std::string_view settings) {
    if (listsCheque12(settings)) return std::nullopt;
    std::vector<Line> lines = linesOf(settings);
    auto setting = programsSetting(settings, lines);
    std::string result(settings);
    if (!setting) {
        if (!result.empty() && !result.ends_with('\n')) result += '\n';
        return result + "programs:\t\\\n" + entryLine() + "\n";
    }
    // After the setting's last line: that line's hack ends, and cheque12's follows.
    std::size_t end = lines[setting->second].end;
    std::string added = "\\n\\\n" + entryLine();
    if (end == result.size()) added += '\n';
    return result.insert(end, added);
}

int installScreensaver(const std::string& home) {
    if (home.empty()) {
        std::fputs("cheque12: no home folder to keep ~/.xscreensaver in\n", stderr);
        return 1;
    }
    std::string path = home + "/.xscreensaver";
    auto failed = [&](const char* what) {
        std::fprintf(stderr, "cheque12: cannot %s %s: %s\n", what, path.c_str(), std::strerror(errno));
        return 1;
    };
    // A link is followed, so that it stays a link to the file it names.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    std::string old;
    struct stat status {};
    bool existed = stat(path.c_str(), &status) == 0;
    if (existed) {
        std::ifstream file(path, std::ios::binary);
        if (!file) return failed("read");
        old.assign(std::istreambuf_iterator<char>(file), {});
        if (file.bad()) return failed("read");
    } else if (errno != ENOENT) {
        return failed("read");
    }
    std::optional<std::string> updated = withCheque12Listed(old);
    if (!updated) {
        std::printf("cheque12: XScreenSaver lists it already, in %s\n", path.c_str());
        return 0;
    }
    std::string temporary = path + ".cheque12-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return failed("write next to");
    fchmod(fd, existed ? (status.st_mode & 07777) : 0644);
    bool written = write(fd, updated->data(), updated->size()) == ssize_t(updated->size()) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) error = errno;
        unlink(temporary.c_str());
        errno = error;
        return failed("write");
    }
    std::printf("cheque12: added to XScreenSaver's list in %s: choose Cheque12 in xscreensaver-settings\n",
                path.c_str());
    return 0;
}
