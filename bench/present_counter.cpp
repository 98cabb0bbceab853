// Loaded into cheque12 by scripts/bench-desktop (LD_PRELOAD): counts the presents, by
// any path, and notes when the program started, first presented and first beeped, in
// a small file the script reads while the program runs. Not part of the program.
#include "counts_file.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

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
    std::uint64_t wakeUpsAtFirstPresent;
    std::uint64_t wakeUpsAtFirstBeep;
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
        counts->wakeUpsAtFirstPresent = wakeUps();
        counts->firstPresentNs = nowNs();
    }
    ++counts->presents;
}

// Whether the code at `address` is the program's own, not a library's. Each object's
// name is looked up once: the look-up costs system calls, which would count as the
// program's own cost of presenting.
bool calledFromProgram(void* address) {
    static const std::string program = std::filesystem::canonical("/proc/self/exe").string();
    static const void* programBase = nullptr;
    static const void* libraryBase = nullptr; // the last seen that is not the program
    Dl_info caller;
    if (!dladdr(address, &caller) || !caller.dli_fname) return false;
    if (caller.dli_fbase == programBase) return true;
    if (caller.dli_fbase == libraryBase) return false;
    std::error_code failed;
    bool ours = std::filesystem::canonical(caller.dli_fname, failed).string() == program;
    (ours ? programBase : libraryBase) = caller.dli_fbase;
    return ours;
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
// So under X do its own Xlib images: a present is the program's XFlush.
struct wl_display;
int wl_display_flush(wl_display* display) {
    static auto real = next<int (*)(wl_display*)>("wl_display_flush");
    if (calledFromProgram(__builtin_return_address(0))) notePresent();
    return real(display);
}

int XFlush(Display* display) {
    static auto real = next<int (*)(Display*)>("XFlush");
    if (calledFromProgram(__builtin_return_address(0))) notePresent();
    return real(display);
}

int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 length) {
    static auto real = next<int (*)(SDL_AudioDeviceID, const void*, Uint32)>("SDL_QueueAudio");
    if (counts && !counts->firstBeepNs) {
        counts->presentsAtFirstBeep = counts->presents;
        counts->cpuAtFirstBeepNs = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        counts->wakeUpsAtFirstBeep = wakeUps();
        counts->firstBeepNs = nowNs();
    }
    return real(device, data, length);
}
}
