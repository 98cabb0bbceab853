// Loaded into cheque12 by scripts/bench-desktop (LD_PRELOAD): counts the presents, by
// either path, and notes when the program started, first presented and first beeped, in
// a small file the script reads while the program runs. Not part of the program.
#include "counts_file.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace {

// The file's layout, 64-bit words: what the script reads with od.
struct Counts {
    std::uint64_t startedNs;
    std::uint64_t firstPresentNs;
    std::uint64_t firstBeepNs;
    std::uint64_t presents;
    std::uint64_t presentsAtFirstBeep;
    std::uint64_t cpuAtFirstPresentNs; // the whole process's processor time
    std::uint64_t cpuAtFirstBeepNs;
};

Counts* counts = nullptr;

__attribute__((constructor)) void openCounts() {
    counts = mapCountsFile<Counts>();
    if (counts) counts->startedNs = nowNs();
}

void notePresent() {
    if (!counts) return;
    if (!counts->firstPresentNs) {
        counts->cpuAtFirstPresentNs = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        counts->firstPresentNs = nowNs();
    }
    ++counts->presents;
}

} // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    notePresent();
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    notePresent();
    return real(window, rects, count);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    notePresent();
    real(renderer);
}

int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 length) {
    static auto real = next<int (*)(SDL_AudioDeviceID, const void*, Uint32)>("SDL_QueueAudio");
    if (counts && !counts->firstBeepNs) {
        counts->presentsAtFirstBeep = counts->presents;
        counts->cpuAtFirstBeepNs = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        counts->firstBeepNs = nowNs();
    }
    return real(device, data, length);
}
}
