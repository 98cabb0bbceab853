#include "devices/posix/terminal.h"

#include "devices/posix/signals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Descriptors 0-2 the program was started without are opened on /dev/null before anything
// else runs: otherwise the first file or connection opened takes one of them, and a
// library's message meant for standard error goes into it (into the X connection, say,
// which then hangs for good).
struct StandardStreamsOpen {
    bool outputWasClosed = false;

    StandardStreamsOpen() {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
            if (fd == STDOUT_FILENO) outputWasClosed = true;
            int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
} standardStreamsOpen;

// Our terminal to read from: not while the program runs in the background, where
// setting the terminal up would stop it (SIGTTOU) and reading would too (SIGTTIN).
bool terminalIsOurs() {
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

} // namespace

bool startedWithoutStandardOutput() {
    return standardStreamsOpen.outputWasClosed;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
    return "";
}

void waitForTerminalKey() {
    termios saved;
    if (!terminalIsOurs() || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    // The signal thread makes its descriptor readable when a terminating signal comes.
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminationWakeFd(), POLLIN, 0}};
    while (pendingTerminationSignal() == 0) {
        int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0 && watched[0].revents) {
            char byte;
            [[maybe_unused]] auto got = read(STDIN_FILENO, &byte, 1);
        }
        break;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void writeToTerminal(std::string_view utf8, bool isError) {
    FILE* stream = isError ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void ringTerminalBell() {
    if (!isatty(STDERR_FILENO)) return;
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

LocalTime localTimeNow() {
    timeval now;
    gettimeofday(&now, nullptr);
    std::tm local;
    localtime_r(&now.tv_sec, &local);
    int hundredths =
        ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + int(now.tv_usec / 10000);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hundredths};
}

QuietStandardError::QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        std::fflush(stderr);
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}
