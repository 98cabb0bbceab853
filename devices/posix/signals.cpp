#include "devices/posix/signals.h"

#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

void noteSignal(int signal) {
    if (pendingSignal == 0) pendingSignal = signal;
}

} // namespace

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked terminal read returns to look at the flag
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int pendingTerminationSignal() {
    return pendingSignal;
}

void endIfSignalled() {
    if (int number = pendingSignal) throw ProgramEnded{128 + number, number};
}

int exitStatusFor(const ProgramEnded& ended) {
    std::fflush(stdout);
    if (ended.signal != 0) {
        std::signal(ended.signal, SIG_DFL);
        std::raise(ended.signal);
    }
    return ended.status;
}
