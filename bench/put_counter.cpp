// Loaded into cheque12 by scripts/bench-screensaver (LD_PRELOAD): notes when the
// screensaver device first and last sent the picture to the X server, and the process's
// processor time then, in a small file the script reads while the program runs. Not
// part of the program.
#include "counts_file.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace {

// The file's layout, 64-bit words: what the script reads with od.
struct Counts {
    std::uint64_t firstPutNs;
    std::uint64_t lastPutNs;
    std::uint64_t puts;
    std::uint64_t cpuAtFirstPutNs; // the whole process's processor time
    std::uint64_t cpuAtLastPutNs;
    std::uint64_t wakeUpsAtFirstPut;
    std::uint64_t wakeUpsAtLastPut;
};

Counts* counts = nullptr;

__attribute__((constructor)) void openCounts() {
    counts = mapCountsFile<Counts>();
}

void notePut() {
    if (!counts) return;
    std::uint64_t cpu = nowNs(CLOCK_PROCESS_CPUTIME_ID), now = nowNs(), woken = wakeUps();
    if (!counts->firstPutNs) {
        counts->cpuAtFirstPutNs = cpu;
        counts->wakeUpsAtFirstPut = woken;
        counts->firstPutNs = now;
    }
    counts->cpuAtLastPutNs = cpu;
    counts->wakeUpsAtLastPut = woken;
    counts->lastPutNs = now;
    ++counts->puts;
}

} // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx,
                  int dy, unsigned w, unsigned h, Bool sendEvent) {
    static auto real = next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned,
                                     unsigned, Bool)>("XShmPutImage");
    notePut();
    return real(display, drawable, gc, image, sx, sy, dx, dy, w, h, sendEvent);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sx, int sy, int dx, int dy,
              unsigned w, unsigned h) {
    static auto real =
        next<int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned)>("XPutImage");
    notePut();
    return real(display, drawable, gc, image, sx, sy, dx, dy, w, h);
}
}
