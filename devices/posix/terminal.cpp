#include "devices/posix/terminal.h"

#include "devices/posix/signals.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

void waitForTerminalKey() {
    termios saved;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR && pendingTerminationSignal() == 0) {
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
