#pragma once
// For the counters the bench scripts load into cheque12 (LD_PRELOAD): a small file of
// 64-bit words, shared with the script that reads it with od while the program runs.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

inline std::uint64_t nowNs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t;
    clock_gettime(clock, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000 + std::uint64_t(t.tv_nsec);
}

// How often the program has gone to sleep and been woken, over all its threads: its
// voluntary context switches (being preempted on a busy machine is no wake-up).
inline std::uint64_t wakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::uint64_t(usage.ru_nvcsw);
}

// The file CHEQUE12_BENCH_COUNTS names, made anew and mapped; nullptr without it.
template <typename Counts>
Counts* mapCountsFile() {
    const char* path = std::getenv("CHEQUE12_BENCH_COUNTS");
    if (!path) return nullptr;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, sizeof(Counts)) != 0) return nullptr;
    void* memory = mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return memory == MAP_FAILED ? nullptr : static_cast<Counts*>(memory);
}

// The function the program would have called, behind ours.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
