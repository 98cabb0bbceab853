#include "devices/posix/signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How long the program has to end by itself once a signal has come.
constexpr int kGraceMilliseconds = 700;

std::atomic<int> pendingSignal{0};
int wakePipe[2] = {-1, -1};
std::mutex wakeUpMutex;
void (*wakeUpHook)() = nullptr;

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals) sigaddset(&set, signal);
    return set;
}

// The program did not end in its grace time: it is stuck, so it ends here.
void endAfterGrace(int) {
    _exit(128 + pendingSignal.load());
}

void armGraceTimer() {
    struct sigaction action {};
    action.sa_handler = endAfterGrace;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_usec = kGraceMilliseconds * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void takeSignals() {
    sigset_t set = terminationSet();
    while (true) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        int expected = 0;
        if (!pendingSignal.compare_exchange_strong(expected, signal)) _exit(128 + signal); // a second one
        armGraceTimer();
        char byte = 1;
        [[maybe_unused]] auto written = write(wakePipe[1], &byte, 1);
        std::lock_guard lock(wakeUpMutex);
        if (wakeUpHook) wakeUpHook();
    }
}

} // namespace

void installTerminationHandlers() {
    if (wakePipe[0] >= 0) return;
    if (pipe(wakePipe) == 0) {
        for (int fd : wakePipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // A message nobody can read (standard error a pipe whose reader has gone) is lost,
    // and the write fails; it must not end the program, as SIGPIPE would.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(takeSignals).detach();
}

int pendingTerminationSignal() {
    return pendingSignal.load();
}

int terminationWakeFd() {
    return wakePipe[0];
}

void setTerminationWakeUp(void (*wakeUp)()) {
    std::lock_guard lock(wakeUpMutex);
    wakeUpHook = wakeUp;
}

int exitStatusFor(const ProgramEnded& ended) {
    std::fflush(stdout);
    if (ended.signal != 0) {
        std::signal(ended.signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, ended.signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(ended.signal); // to this thread: the signal thread does not take it
    }
    return ended.status;
}
