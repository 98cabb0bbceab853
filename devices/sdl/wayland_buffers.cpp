/*
 * Keeps two pictures in one shared-memory pool and alternates them on SDL's wl_surface, so that
 * drawing goes into a buffer the compositor does not hold. acquire() picks such a buffer and
 * brings it up to date from the one last shown; show() attaches, damages and commits it, and notes
 * the changes as owed to the other. Release events, read by takeEvents(), clear the busy flags.
 * open() has to succeed first, and each show() uses up one acquire(). Without
 * CHEQUE12_WITH_WAYLAND the same methods do nothing and report failure.
 */
#include "devices/sdl/wayland_buffers.h"

#ifndef CHEQUE12_WITH_WAYLAND
struct WaylandBuffers::State {};
WaylandBuffers::~WaylandBuffers() = default;
bool WaylandBuffers::open(SDL_Window*) {
    return false;
}
void WaylandBuffers::close() {}
bool WaylandBuffers::bufferFree() {
    return false;
}
SDL_Surface* WaylandBuffers::acquire(int, int) {
    return nullptr;
}
void WaylandBuffers::show(const std::vector<SDL_Rect>&, bool) {}
void WaylandBuffers::takeEvents() {}
void WaylandBuffers::dropBuffers() {}
bool WaylandBuffers::makeBuffers(int, int) {
    return false;
}
#else
#include <SDL2/SDL_syswm.h>
#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string_view>

// The release listener holds the address of busy, so a Buffer must not move while its wl_buffer
// lives; inside the heap-allocated State it stays put.
struct WaylandBuffers::Buffer {
    wl_buffer* buffer = nullptr;
    SDL_Surface* surface = nullptr; // over the buffer's memory
    bool busy = false;              // the compositor has it
    bool owedAll = true;            // what the other buffer shows that this one lacks:
    std::vector<SDL_Rect> owed;     // all of it, or these rectangles
};

struct WaylandBuffers::State {
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_shm_pool* pool = nullptr;
    void* memory = MAP_FAILED;
    std::size_t size = 0;
    int width = 0, height = 0;
    Buffer buffers[2];
    int drawing = -1; // the buffer acquired, or -1
    int shown = -1;   // the buffer last shown, or -1
};

namespace {

// Bounds the list when one buffer is shown repeatedly while the other stays busy: at 257
// rectangles it gives way to one full copy.
constexpr std::size_t kMostOwed = 256;

// Runs during open()'s round trip, once for each global announced; data is the address of
// State::shm, and only the first wl_shm is bound.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* shm = static_cast<wl_shm**>(data);
    if (std::string_view(interface) == wl_shm_interface.name && !*shm)
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{onGlobal, onGlobalRemoved};

// data is the busy flag of the buffer given back, as makeBuffers() registered it.
void onRelease(void* data, wl_buffer*) {
    static_cast<bool*>(data)[0] = false;
}
const wl_buffer_listener bufferListener{onRelease};

// The part of what one buffer shows that another lacks, copied across.
void copyRect(const SDL_Surface* from, SDL_Surface* to, const SDL_Rect& r) {
    // Both surfaces must have 4 bytes a pixel and contain r, since nothing is clipped here. With a
    // pitch of 2560, a rectangle at x 10, y 2 starts at byte 2 * 2560 + 10 * 4 = 5160.
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(static_cast<char*>(to->pixels) + y * to->pitch + r.x * 4,
                    static_cast<const char*>(from->pixels) + y * from->pitch + r.x * 4,
                    std::size_t(r.w) * 4);
}

} // namespace

WaylandBuffers::~WaylandBuffers() {
    close();
}

bool WaylandBuffers::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    state_ = new State;
    State& s = *state_;
    s.display = info.info.wl.display;
    s.surface = info.info.wl.surface;
    // Our objects' events go to our queue, never to SDL's.
    s.queue = wl_display_create_queue(s.display);
    // A registry made through the wrapper is on our queue from birth. Setting its queue after
    // creation would leave a gap in which its events could land on the default queue.
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(s.display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), s.queue);
    s.registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    wl_registry_add_listener(s.registry, &registryListener, &s.shm);
    // The round trip waits until the globals have been announced, so a null shm after it means
    // none was offered.
    if (wl_display_roundtrip_queue(s.display, s.queue) < 0 || !s.shm) {
        close();
        return false;
    }
    open_ = true;
    return true;
}

void WaylandBuffers::close() {
    if (!state_) return;
    // Proxies go before the queue they are attached to. The display and the surface are SDL's and
    // are left alone.
    dropBuffers();
    if (state_->shm) wl_shm_destroy(state_->shm);
    if (state_->registry) wl_registry_destroy(state_->registry);
    if (state_->queue) wl_event_queue_destroy(state_->queue);
    delete state_;
    state_ = nullptr;
    open_ = false;
}

// Also cleans up after a makeBuffers() that stopped halfway, as each resource is tested before it
// is released. state_ must not be null.
void WaylandBuffers::dropBuffers() {
    State& s = *state_;
    for (Buffer& b : s.buffers) {
        if (b.surface) SDL_FreeSurface(b.surface);
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (s.pool) wl_shm_pool_destroy(s.pool);
    if (s.memory != MAP_FAILED) munmap(s.memory, s.size);
    s.pool = nullptr;
    s.memory = MAP_FAILED;
    s.size = 0;
    s.width = s.height = 0;
    s.drawing = s.shown = -1;
}

// Expects the old buffers to be dropped already. Both pictures share one mapping: at 640 x 400 the
// stride is 2560, each picture takes 1,024,000 bytes, and the second starts at that offset in a
// pool of 2,048,000. On failure the caller calls dropBuffers() to release what was made.
bool WaylandBuffers::makeBuffers(int width, int height) {
    State& s = *state_;
    const int stride = width * 4;
    const std::size_t each = std::size_t(stride) * height;
    int fd = memfd_create("cheque12-picture", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, off_t(2 * each)) != 0) {
        ::close(fd);
        return false;
    }
    s.memory = mmap(nullptr, 2 * each, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (s.memory == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    s.size = 2 * each;
    s.pool = wl_shm_create_pool(s.shm, fd, int(s.size));
    ::close(fd); // the compositor has its own copy of the descriptor
    for (int i = 0; i < 2; ++i) {
        Buffer& b = s.buffers[i];
        b.buffer = wl_shm_pool_create_buffer(s.pool, int(i * each), width, height, stride,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b.busy);
        // XRGB8888 is a little-endian 32-bit word: SDL's RGB888 on this machine.
        b.surface = SDL_CreateRGBSurfaceWithFormatFrom(static_cast<char*>(s.memory) + i * each,
                                                       width, height, 32, stride, SDL_PIXELFORMAT_RGB888);
        if (!b.surface) return false;
        SDL_FillRect(b.surface, nullptr, 0);
        // Both buffers start black and alike, so neither owes the other anything.
        b.owedAll = false;
    }
    // Recorded only on full success; until then the size stays 0 x 0, which no valid acquire()
    // matches, so the next one tries again.
    s.width = width;
    s.height = height;
    return true;
}

// The compositor's answers (buffers given back), read without waiting.
void WaylandBuffers::takeEvents() {
    State& s = *state_;
    // A non-zero result means events already wait on our queue, and they are dispatched below
    // without reading. After a zero, the read must be either carried out or cancelled, or other
    // threads reading this display could block.
    if (wl_display_prepare_read_queue(s.display, s.queue) == 0) {
        pollfd watched{wl_display_get_fd(s.display), POLLIN, 0};
        if (poll(&watched, 1, 0) > 0)
            wl_display_read_events(s.display);
        else
            wl_display_cancel_read(s.display);
    }
    wl_display_dispatch_queue_pending(s.display, s.queue);
}

// Before the first acquire() there are no buffers, which counts as free because acquire() will
// make them.
bool WaylandBuffers::bufferFree() {
    if (!open_) return false;
    takeEvents();
    const State& s = *state_;
    return !s.buffers[0].buffer || !s.buffers[0].busy || !s.buffers[1].busy;
}

// The surface belongs to this class and lasts until the size changes or close() is called.
SDL_Surface* WaylandBuffers::acquire(int width, int height) {
    if (!open_ || width <= 0 || height <= 0) return nullptr;
    State& s = *state_;
    if (width != s.width || height != s.height) {
        dropBuffers();
        if (!makeBuffers(width, height)) {
            dropBuffers();
            return nullptr;
        }
    }
    takeEvents();
    // The one not shown last, if the compositor has given it back; else the other.
    int pick = s.shown == 0 ? 1 : 0;
    // Falling back to the buffer last shown needs no copying, since it already holds the latest
    // picture.
    if (s.buffers[pick].busy) pick = 1 - pick;
    Buffer& b = s.buffers[pick];
    if (b.busy) return nullptr;
    // Copying comes before the caller draws, so that the rectangles it leaves alone show the last
    // picture and not the one before.
    if (s.shown >= 0 && s.shown != pick) {
        const SDL_Surface* latest = s.buffers[s.shown].surface;
        if (b.owedAll)
            std::memcpy(b.surface->pixels, latest->pixels, std::size_t(b.surface->pitch) * height);
        else
            for (const SDL_Rect& r : b.owed) copyRect(latest, b.surface, r);
    }
    b.owed.clear();
    b.owedAll = false;
    s.drawing = pick;
    return b.surface;
}

void WaylandBuffers::show(const std::vector<SDL_Rect>& changed, bool whole) {
    // Without an acquired buffer there is nothing to show; drawing is set back to -1 below, so a
    // second show() in a row does nothing.
    if (!open_ || state_->drawing < 0) return;
    State& s = *state_;
    Buffer& b = s.buffers[s.drawing];
    Buffer& other = s.buffers[1 - s.drawing];
    if (whole)
        other.owedAll = true;
    else if (!other.owedAll)
        other.owed.insert(other.owed.end(), changed.begin(), changed.end());
    if (other.owed.size() > kMostOwed) { // kept from the compositor a while: copy it all
        other.owed.clear();
        other.owedAll = true;
    }
    wl_surface_attach(s.surface, b.buffer, 0, 0);
    // wl_surface_damage_buffer exists from version 4 of wl_surface and counts in buffer pixels.
    // Older surfaces get everything damaged, as the plain request counts in surface units, which
    // may differ under scaling.
    if (whole || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.surface)) < 4) {
        wl_surface_damage(s.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const SDL_Rect& r : changed) wl_surface_damage_buffer(s.surface, r.x, r.y, r.w, r.h);
    }
    wl_surface_commit(s.surface);
    wl_display_flush(s.display);
    // Set until onRelease() clears it, which keeps acquire() from handing the buffer out
    // meanwhile.
    b.busy = true;
    s.shown = s.drawing;
    s.drawing = -1;
}
#endif
