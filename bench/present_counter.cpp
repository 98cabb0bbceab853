// Loaded into cheque12 by scripts/bench-desktop (LD_PRELOAD): counts the presents, by
// any path, and notes when the program started, first presented and first beeped, in
// a small file the script reads while the program runs. Not part of the program.
#include "counts_file.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <filesystem>
#include <string>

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

// Under Wayland the program's own buffers end each present with a flush, as SDL's
// event reading and libwayland's round trips do: only the program's own are presents.
struct wl_display;
int wl_display_flush(wl_display* display) {
    static auto real = next<int (*)(wl_display*)>("wl_display_flush");
    static const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    // The caller's file, its name resolved once: a realpath each present would be most of
    // what the count costs the program.
    static void* lastBase = nullptr;
    static bool lastIsProgram = false;
    Dl_info caller;
    if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname) {
        if (caller.dli_fbase != lastBase) {
            std::error_code failed;
            lastIsProgram = std::filesystem::canonical(caller.dli_fname, failed).string() == program;
            lastBase = caller.dli_fbase;
        }
        if (lastIsProgram) notePresent();
    }
    return real(display);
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
