#include "devices/wayland/wayland_device.h"

#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"
#include "devices/wayland/key_repeat.h"
#include "devices/wayland/picture_placement.h"
#include "devices/wayland/wayland_keys.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMostOwed = 256;
constexpr xkb_keycode_t kEvdevToXkb = 8; // a key's number from the compositor, as xkb has it
// Two, each the size of the picture at its scale. The compositor may hold the one shown
// until it has drawn the next (wlroots' software renderer does), so a present now and
// then waits a moment for one: under sway at 60 presents a second, it keeps the rate,
// where a third would cost a buffer's memory (20 MB at 3840 x 2160).
constexpr int kBufferCount = 2;
// The unused byte of an XRGB pixel, set: a compositor that copies its output as ARGB
// (weston's screenshots) reads the picture as opaque, not as clear.
constexpr std::uint32_t kOpaque = 0xff000000;

// Shared memory the compositor maps too: a memfd of `size` bytes, mapped here.
struct SharedMemory {
    wl_shm_pool* pool = nullptr;
    void* memory = MAP_FAILED;
    std::size_t size = 0;

    bool make(wl_shm* shm, std::size_t bytes) {
        int fd = memfd_create("cheque12-picture", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, off_t(bytes)) == 0)
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) {
            size = bytes;
            pool = wl_shm_create_pool(shm, fd, int(bytes));
        }
        ::close(fd); // the compositor has its own copy of the descriptor
        return pool != nullptr;
    }
    void drop() {
        if (pool) wl_shm_pool_destroy(pool);
        if (memory != MAP_FAILED) munmap(memory, size);
        *this = SharedMemory{};
    }
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;             // the compositor has it
    bool owedAll = false;          // what has been shown since this one was drawn:
    std::vector<PictureRect> owed; // all of it, or these rectangles
};

void onBufferRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener{onBufferRelease};

// libwayland's own messages (a socket it cannot find, a connection that broke), kept
// rather than printed: the program says what went wrong in its own one line.
std::string lastWaylandMessage;
void keepWaylandMessage(const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    lastWaylandMessage = line;
    while (!lastWaylandMessage.empty() && lastWaylandMessage.back() == '\n')
        lastWaylandMessage.pop_back();
}

template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

} // namespace

struct WaylandDevice::Wayland {
    WaylandDevice* device = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    bool hasShell = false; // xdg_wm_base, which libdecor binds itself
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;

    struct Output {
        int scale = 1;
        std::int32_t refreshMilliHz = 0;
        int width = 0, height = 0; // its current mode
    };
    std::map<wl_output*, Output> outputs;
    std::set<wl_output*> entered; // the outputs the window is on

    libdecor* decor = nullptr;
    libdecor_frame* frame = nullptr;
    wl_surface* background = nullptr; // the window: black
    wl_surface* picture = nullptr;    // on it, the picture
    wl_subsurface* pictureOnWindow = nullptr;
    wp_viewport* backgroundViewport = nullptr;
    wp_viewport* pictureViewport = nullptr;
    wp_fractional_scale_v1* fractionalScale = nullptr;
    int preferredScale = 0; // in 120ths, from the fractional-scale protocol; 0: none said

    SharedMemory blackMemory;
    wl_buffer* black = nullptr;
    int blackWidth = 0, blackHeight = 0;

    SharedMemory pictureMemory;
    Buffer buffers[kBufferCount];
    int bufferWidth = 0, bufferHeight = 0; // the buffers' size in pixels
    PicturePlacement placement{};
    int shown = -1; // the buffer last shown, or -1

    int width = 0, height = 0; // the window's size in the compositor's units
    int windowedWidth = 0, windowedHeight = 0;
    int scale = kWholeScale; // output pixels a unit, in 120ths
    bool configured = false;
    bool fullscreen = false;
    bool closed = false;
    bool lost = false;
    bool lostSaid = false;
    bool unflushed = false; // requests made since the last flush
    std::uint64_t news = 0; // events for the program or the window so far (not buffers given back)
    std::uint32_t pointerSerial = 0;
    wl_cursor_theme* cursorTheme = nullptr; // loaded the first time the pointer shows
    wl_surface* cursor = nullptr;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    KeyRepeat repeat;

    // Full screen, the pointer would only hide part of the picture; in a window it is the
    // theme's arrow.
    void showPointer() {
        if (!pointer || !pointerSerial) return;
        unflushed = true;
        if (fullscreen) {
            wl_pointer_set_cursor(pointer, pointerSerial, nullptr, 0, 0);
            return;
        }
        if (!cursorTheme) {
            const char* size = std::getenv("XCURSOR_SIZE");
            cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"),
                                               size ? std::max(8, std::atoi(size)) : 24, shm);
        }
        wl_cursor* arrow =
            cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
        if (!arrow || arrow->image_count == 0) return;
        wl_cursor_image* image = arrow->images[0];
        if (!cursor) cursor = wl_compositor_create_surface(compositor);
        wl_surface_attach(cursor, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(cursor, 0, 0, int(image->width), int(image->height));
        wl_surface_commit(cursor);
        wl_pointer_set_cursor(pointer, pointerSerial, cursor, int(image->hotspot_x),
                              int(image->hotspot_y));
    }
    void flush() {
        if (wl_display_flush(display) < 0 && errno != EAGAIN) lost = true;
        unflushed = false;
    }
    int currentScale() const {
        if (preferredScale > 0 && pictureViewport) return preferredScale;
        int most = 1;
        for (wl_output* output : entered)
            if (auto found = outputs.find(output); found != outputs.end())
                most = std::max(most, found->second.scale);
        return most * kWholeScale;
    }
    const Output* mainOutput() const {
        for (wl_output* output : entered)
            if (auto found = outputs.find(output); found != outputs.end()) return &found->second;
        return outputs.empty() ? nullptr : &outputs.begin()->second;
    }
    void dropPictureBuffers() {
        for (Buffer& b : buffers) {
            if (b.buffer) wl_buffer_destroy(b.buffer);
            b = Buffer{};
        }
        pictureMemory.drop();
        shown = -1;
        bufferWidth = bufferHeight = 0;
    }
    bool makePictureBuffers(int w, int h) {
        dropPictureBuffers();
        const std::size_t each = std::size_t(w) * h * 4;
        if (!pictureMemory.make(shm, kBufferCount * each)) return false;
        for (int i = 0; i < kBufferCount; ++i) {
            Buffer& b = buffers[i];
            b.buffer = wl_shm_pool_create_buffer(pictureMemory.pool, int(i * each), w, h, w * 4,
                                                 WL_SHM_FORMAT_XRGB8888);
            wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
            b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pictureMemory.memory) +
                                                        i * each);
            std::fill_n(b.pixels, std::size_t(w) * h, kOpaque); // black beyond the picture
        }
        bufferWidth = w;
        bufferHeight = h;
        return true;
    }
    // Gives back everything asked of the compositor, and the connection.
    void disconnect() {
        if (!display) return;
        dropPictureBuffers();
        if (black) wl_buffer_destroy(black);
        blackMemory.drop();
        if (frame) libdecor_frame_unref(frame);
        if (cursor) wl_surface_destroy(cursor);
        if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
        if (pictureViewport) wp_viewport_destroy(pictureViewport);
        if (backgroundViewport) wp_viewport_destroy(backgroundViewport);
        if (fractionalScale) wp_fractional_scale_v1_destroy(fractionalScale);
        if (pictureOnWindow) wl_subsurface_destroy(pictureOnWindow);
        if (picture) wl_surface_destroy(picture);
        if (background) wl_surface_destroy(background);
        if (decor) libdecor_unref(decor);
        if (keyboard) wl_keyboard_release(keyboard);
        if (pointer) wl_pointer_release(pointer);
        if (seat) wl_seat_destroy(seat);
        for (auto& [output, _] : outputs) wl_output_destroy(output);
        if (fractionalScales) wp_fractional_scale_manager_v1_destroy(fractionalScales);
        if (viewporter) wp_viewporter_destroy(viewporter);
        if (shm) wl_shm_destroy(shm);
        if (subcompositor) wl_subcompositor_destroy(subcompositor);
        if (compositor) wl_compositor_destroy(compositor);
        if (registry) wl_registry_destroy(registry);
        if (!lost) wl_display_flush(display);
        wl_display_disconnect(display);
        if (keyState) xkb_state_unref(keyState);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
        display = nullptr;
    }
    // One black pixel the compositor stretches; without the viewporter, the window's size.
    bool makeBlack(int w, int h) {
        if (black && blackWidth == w && blackHeight == h) return true;
        if (black) wl_buffer_destroy(black);
        black = nullptr;
        blackMemory.drop();
        if (!blackMemory.make(shm, std::size_t(w) * h * 4)) return false;
        std::fill_n(static_cast<std::uint32_t*>(blackMemory.memory), std::size_t(w) * h, kOpaque);
        black = wl_shm_pool_create_buffer(blackMemory.pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
        blackWidth = w;
        blackHeight = h;
        return true;
    }
};

namespace {

using Wayland = WaylandDevice::Wayland;

// What the outputs say of themselves: their size, refresh and scale.
const wl_output_listener kOutputListener{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    [](void* data, wl_output* output, std::uint32_t flags, std::int32_t width, std::int32_t height,
       std::int32_t refresh) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto& o = static_cast<Wayland*>(data)->outputs[output];
        o.width = width;
        o.height = height;
        o.refreshMilliHz = refresh;
    },
    [](void* data, wl_output*) {
        auto& w = *static_cast<Wayland*>(data);
        w.device->picture.redrawWanted = true;
        ++w.news;
    },
    [](void* data, wl_output* output, std::int32_t factor) {
        static_cast<Wayland*>(data)->outputs[output].scale = std::max(1, int(factor));
    },
    nullptr,
    nullptr,
};

const wl_surface_listener kSurfaceListener{
    [](void* data, wl_surface*, wl_output* output) {
        auto& w = *static_cast<Wayland*>(data);
        w.entered.insert(output);
        w.device->picture.redrawWanted = true; // its scale may differ: laid out anew
        ++w.news;
    },
    [](void* data, wl_surface*, wl_output* output) {
        auto& w = *static_cast<Wayland*>(data);
        w.entered.erase(output);
        w.device->picture.redrawWanted = true;
        ++w.news;
    },
};

const wp_fractional_scale_v1_listener kFractionalScaleListener{
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        auto& w = *static_cast<Wayland*>(data);
        w.preferredScale = int(scale);
        w.device->picture.redrawWanted = true;
        ++w.news;
    },
};

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    auto& w = *static_cast<Wayland*>(data);
    w.repeat.stop();
    if (!w.xkb) w.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && w.xkb) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            xkb_keymap* keymap =
                xkb_keymap_new_from_string(w.xkb, static_cast<const char*>(text),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            if (keymap) {
                if (w.keyState) xkb_state_unref(w.keyState);
                if (w.keymap) xkb_keymap_unref(w.keymap);
                w.keymap = keymap;
                w.keyState = xkb_state_new(keymap);
            }
        }
    }
    ::close(fd);
}

const wl_keyboard_listener kKeyboardListener{
    onKeymap,
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<Wayland*>(data)->repeat.stop();
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) {
        auto& w = *static_cast<Wayland*>(data);
        ++w.news;
        if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
            w.repeat.released(key);
            return;
        }
        w.device->handleKey(key, false);
        bool repeats = w.keymap && xkb_keymap_key_repeats(w.keymap, key + kEvdevToXkb);
        w.repeat.pressed(key, repeats, std::chrono::steady_clock::now());
    },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
        auto& w = *static_cast<Wayland*>(data);
        if (w.keyState) xkb_state_update_mask(w.keyState, depressed, latched, locked, 0, 0, group);
    },
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        static_cast<Wayland*>(data)->repeat.setRate(rate, delay);
    },
};

const wl_pointer_listener kPointerListener{
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
        auto& w = *static_cast<Wayland*>(data);
        w.pointerSerial = serial;
        w.showPointer();
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_seat_listener kSeatListener{
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        // A keyboard or pointer that comes and goes (a virtual one) is asked for anew each time.
        auto& w = *static_cast<Wayland*>(data);
        bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (keyboard && !w.keyboard) {
            w.keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(w.keyboard, &kKeyboardListener, &w);
        } else if (!keyboard && w.keyboard) {
            wl_keyboard_release(w.keyboard);
            w.keyboard = nullptr;
            w.repeat.stop();
        }
        if (pointer && !w.pointer) {
            w.pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(w.pointer, &kPointerListener, &w);
        } else if (!pointer && w.pointer) {
            wl_pointer_release(w.pointer);
            w.pointer = nullptr;
        }
        w.unflushed = true;
    },
    [](void*, wl_seat*, const char*) {},
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& w = *static_cast<Wayland*>(data);
    std::string_view is(interface);
    if (is == wl_compositor_interface.name)
        w.compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    else if (is == wl_subcompositor_interface.name)
        w.subcompositor =
            bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, version, 1);
    else if (is == wl_shm_interface.name)
        w.shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    else if (is == xdg_wm_base_interface.name)
        w.hasShell = true;
    else if (is == wp_viewporter_interface.name)
        w.viewporter = bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1);
    else if (is == wp_fractional_scale_manager_v1_interface.name)
        w.fractionalScales = bind<wp_fractional_scale_manager_v1>(
            registry, name, wp_fractional_scale_manager_v1_interface, version, 1);
    else if (is == wl_seat_interface.name && !w.seat) {
        // Listened to at once: a seat's keyboard it has from the start is told of only once.
        w.seat = bind<wl_seat>(registry, name, wl_seat_interface, version, 4);
        wl_seat_add_listener(w.seat, &kSeatListener, &w);
    } else if (is == wl_output_interface.name) {
        auto* output = bind<wl_output>(registry, name, wl_output_interface, version, 2);
        w.outputs[output] = {};
        wl_output_add_listener(output, &kOutputListener, &w);
    }
}
void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

void onDecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "cheque12: the window's decorations failed: %s\n", message);
}
libdecor_interface kDecorInterface{onDecorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

void onConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto& w = *static_cast<Wayland*>(data);
    int width = 0, height = 0;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(configuration, &state);
    w.fullscreen = state & LIBDECOR_WINDOW_STATE_FULLSCREEN;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
        width <= 0 || height <= 0) {
        width = w.windowedWidth; // ours to choose
        height = w.windowedHeight;
    }
    if (!w.fullscreen) {
        w.windowedWidth = width;
        w.windowedHeight = height;
    }
    libdecor_state* size = libdecor_state_new(width, height);
    libdecor_frame_commit(frame, size, configuration);
    libdecor_state_free(size);
    w.width = width;
    w.height = height;
    w.configured = true;
    w.unflushed = true;
    ++w.news;
    w.showPointer();
    w.device->picture.redrawWanted = true; // laid out anew before the next picture
}

libdecor_frame_interface kFrameInterface{
    onConfigure,
    [](libdecor_frame*, void* data) {
        auto& w = *static_cast<Wayland*>(data);
        w.closed = true;
        ++w.news;
    },
    [](libdecor_frame*, void* data) { wl_surface_commit(static_cast<Wayland*>(data)->background); },
    [](libdecor_frame*, const char*, void*) {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
};

} // namespace

WaylandDevice::WaylandDevice(const DesktopOptions& options)
    : options_(options), w_(std::make_unique<Wayland>()) {
    installTerminationHandlers();
    w_->device = this;
}

WaylandDevice::~WaylandDevice() {
    beeper_.close();
    w_->disconnect();
}

bool WaylandDevice::connect() {
    Wayland& w = *w_;
    if (w.display) return true;
    wl_log_set_handler_client(keepWaylandMessage);
    lastWaylandMessage.clear();
    w.display = wl_display_connect(nullptr);
    if (!w.display) {
        whyNot_ = "no Wayland compositor to connect to";
        if (!lastWaylandMessage.empty()) whyNot_ += " (" + lastWaylandMessage + ")";
        return false;
    }
    w.registry = wl_display_get_registry(w.display);
    wl_registry_add_listener(w.registry, &kRegistryListener, &w);
    if (wl_display_roundtrip(w.display) < 0 ||
        wl_display_roundtrip(w.display) < 0) // the outputs too
        whyNot_ = "the Wayland compositor did not answer";
    else if (!w.compositor || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(w.compositor)) < 4 ||
             !w.subcompositor || !w.shm || !w.hasShell)
        whyNot_ = "the Wayland compositor lacks shared memory, subsurfaces or xdg-shell";
    if (whyNot_.empty()) return true;
    w.disconnect();
    w_ = std::make_unique<Wayland>();
    w_->device = this;
    return false;
}

bool WaylandDevice::openDisplay() {
    Wayland& w = *w_;
    if (w.frame) return true;
    if (!connect()) {
        std::fprintf(stderr, "cheque12: cannot open a window: %s\n", whyNot_.c_str());
        return false;
    }
    w.background = wl_compositor_create_surface(w.compositor);
    wl_surface_add_listener(w.background, &kSurfaceListener, &w);
    w.picture = wl_compositor_create_surface(w.compositor);
    w.pictureOnWindow = wl_subcompositor_get_subsurface(w.subcompositor, w.picture, w.background);
    wl_subsurface_set_desync(w.pictureOnWindow); // each picture shows as it is committed
    wl_region* none = wl_compositor_create_region(w.compositor);
    wl_surface_set_input_region(w.picture, none); // keys and the pointer go to the window
    wl_region_destroy(none);
    if (w.viewporter) {
        w.backgroundViewport = wp_viewporter_get_viewport(w.viewporter, w.background);
        w.pictureViewport = wp_viewporter_get_viewport(w.viewporter, w.picture);
    }
    if (w.fractionalScales) {
        w.fractionalScale =
            wp_fractional_scale_manager_v1_get_fractional_scale(w.fractionalScales, w.background);
        wp_fractional_scale_v1_add_listener(w.fractionalScale, &kFractionalScaleListener, &w);
    }
    // A window's first size: the picture at the largest whole scale the output has room for.
    const Wayland::Output* output = w.mainOutput();
    int scale = output ? std::max(1, largestWholeScale(output->width / output->scale,
                                                       output->height / output->scale))
                       : 1;
    w.windowedWidth = kScreenWidth * scale;
    w.windowedHeight = kScreenHeight * scale;

    w.decor = libdecor_new(w.display, &kDecorInterface);
    // libdecor makes the window's xdg-shell objects once it has seen the compositor's.
    if (w.decor && wl_display_roundtrip(w.display) >= 0)
        w.frame = libdecor_decorate(w.decor, w.background, &kFrameInterface, &w);
    if (!w.frame) {
        std::fputs("cheque12: cannot open a window: libdecor could not make one\n", stderr);
        return false;
    }
    libdecor_frame_set_title(w.frame, "cheque12");
    libdecor_frame_set_app_id(w.frame, "cheque12");
    libdecor_frame_set_min_content_size(w.frame, kScreenWidth / 2, kScreenHeight / 2);
    if (options_.fullscreen) libdecor_frame_set_fullscreen(w.frame, nullptr);
    libdecor_frame_map(w.frame);
    while (!w.configured && !w.lost && !pendingTerminationSignal())
        if (wl_display_dispatch(w.display) < 0) w.lost = true;
    if (w.lost) {
        std::fputs("cheque12: cannot open a window: the connection to the display was lost\n",
                   stderr);
        w.lostSaid = true;
        return false;
    }
    if (options_.verbose)
        std::fputs("cheque12: presenting through shared-memory buffers on wayland\n", stderr);
    return true;
}

bool WaylandDevice::hasWindow() {
    return w_->frame && w_->configured && !w_->lost;
}

MonotonicDuration WaylandDevice::refreshPeriod() {
    const Wayland::Output* output = w_->mainOutput();
    if (!output || output->refreshMilliHz <= 0) return std::chrono::microseconds(16667);
    return std::chrono::nanoseconds(1'000'000'000'000LL / output->refreshMilliHz);
}

// Reads what the compositor has sent, waiting for it until `until` (nullopt: for as long
// as it takes) when asked to wait, and hands it to the listeners.
void WaylandDevice::takeEvents(bool wait, std::optional<MonotonicTime> until) {
    Wayland& w = *w_;
    if (w.lost) return;
    while (wl_display_prepare_read(w.display) != 0)
        if (wl_display_dispatch_pending(w.display) < 0) {
            w.lost = true;
            return;
        }
    if (w.unflushed) w.flush();
    int fd = wl_display_get_fd(w.display);
    bool readable;
    if (wait && !pendingTerminationSignal()) {
        readable = sleepUntilReadable(fd, until);
    } else {
        pollfd watched{fd, POLLIN, 0};
        readable = poll(&watched, 1, 0) > 0;
    }
    if (readable ? wl_display_read_events(w.display) < 0
                 : (wl_display_cancel_read(w.display), false))
        w.lost = true;
    if (!w.lost && wl_display_dispatch_pending(w.display) < 0) w.lost = true;
    if (w.unflushed && !w.lost) w.flush();
}

// A buffer given back wakes the wait but asks nothing of the program: the wait goes on
// until `until` or something that does.
void WaylandDevice::waitForEvents(std::optional<MonotonicTime> until) {
    Wayland& w = *w_;
    // A short wait, between a pattern's frames, sleeps on the signals alone and takes what
    // the compositor sent after it: the buffers it gives back would wake it once more a
    // frame. (`until` is no later than a held key's next repeat.)
    if (until && *until - std::chrono::steady_clock::now() <= kUnwatchedWait) {
        if (w.unflushed && !w.lost) w.flush();
        if (!pendingTerminationSignal()) sleepUntilReadable(-1, until);
        takeEvents(false, std::nullopt);
        repeatHeldKey();
        beeper_.releaseIfPlayed();
        return;
    }
    for (;;) {
        const std::uint64_t seen = w.news;
        // A key pressed meanwhile may repeat before `until`.
        std::optional<MonotonicTime> wake = until;
        if (auto repeat = w.repeat.due()) wake = std::min(wake.value_or(*repeat), *repeat);
        takeEvents(true, wake);
        bool repeated = repeatHeldKey();
        if (repeated || w.news != seen || w.lost || pendingTerminationSignal()) break;
        if (until && std::chrono::steady_clock::now() >= *until) break;
    }
    beeper_.releaseIfPlayed();
}

bool WaylandDevice::repeatHeldKey() {
    Wayland& w = *w_;
    int repeats = w.repeat.take(std::chrono::steady_clock::now(), kTypeAheadLimit);
    for (int i = 0; i < repeats; ++i) handleKey(*w.repeat.heldKey(), true);
    return repeats > 0;
}

std::optional<MonotonicTime> WaylandDevice::ownDeadline() {
    std::optional<MonotonicTime> soonest = beeper_.releaseDue();
    if (auto repeat = w_->repeat.due()) soonest = std::min(soonest.value_or(*repeat), *repeat);
    return soonest;
}

std::optional<ProgramEnded> WaylandDevice::endAsked() {
    if (int signal = pendingTerminationSignal()) return ProgramEnded{128 + signal, signal};
    Wayland& w = *w_;
    if (w.lost) {
        if (!w.lostSaid) std::fputs("cheque12: the connection to the display was lost\n", stderr);
        w.lostSaid = true;
        return ProgramEnded{1};
    }
    if (w.closed) return ProgramEnded{0};
    return std::nullopt;
}

void WaylandDevice::handleKey(std::uint32_t key, bool repeated) {
    Wayland& w = *w_;
    if (!w.keyState) return;
    xkb_keycode_t code = key + kEvdevToXkb;
    char text[64];
    xkb_state_key_get_utf8(w.keyState, code, text, sizeof text);
    PressedKey pressed{
        xkb_state_key_get_one_sym(w.keyState, code), text,
        xkb_state_mod_name_is_active(w.keyState, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0,
        xkb_state_mod_name_is_active(w.keyState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0};
    WindowCommand command = windowCommandOf(pressed);
    if (command != WindowCommand::none && repeated) return; // a window's control acts once a press
    switch (command) {
    case WindowCommand::toggleFullscreen:
        if (w.fullscreen)
            libdecor_frame_unset_fullscreen(w.frame);
        else
            libdecor_frame_set_fullscreen(w.frame, nullptr);
        w.unflushed = true;
        return;
    case WindowCommand::savePicture:
        savePicture();
        return;
    case WindowCommand::none:
        break;
    }
    if (auto programKey = programKeyOf(pressed)) keys_.queue(*programKey);
}

// Whatever happens to the file, the program goes on; the saver says how it went.
void WaylandDevice::savePicture() {
    if (!picture.pixels) return; // nothing drawn yet
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    pictureSaver_.save(*picture.pixels, *picture.palette, cheque_.reference, local);
}

// The window's black and the picture's place on it, after a new size or scale. The
// picture's buffers are made anew at its new scale.
void WaylandDevice::layOut() {
    Wayland& w = *w_;
    w.scale = w.currentScale();
    w.placement = placePicture(w.width, w.height, w.scale);
    const PicturePlacement& p = w.placement;
    if (w.pictureViewport)
        wp_viewport_set_destination(w.pictureViewport, p.width, p.height);
    else // the output's whole scale, which the buffer's size is a multiple of
        wl_surface_set_buffer_scale(w.picture, w.scale / kWholeScale);
    wl_subsurface_set_position(w.pictureOnWindow, p.x, p.y);
    if (p.bufferWidth != w.bufferWidth || p.bufferHeight != w.bufferHeight) w.dropPictureBuffers();
    bool stretched = w.backgroundViewport != nullptr;
    if (w.makeBlack(stretched ? 1 : w.width, stretched ? 1 : w.height)) {
        if (stretched) wp_viewport_set_destination(w.backgroundViewport, w.width, w.height);
        wl_surface_attach(w.background, w.black, 0, 0);
        wl_surface_damage(w.background, 0, 0, w.width, w.height);
    }
    wl_surface_commit(w.background);
    w.unflushed = true;
}

bool WaylandDevice::readyToShow() {
    const Wayland& w = *w_;
    auto oneFree = [&] {
        return !w.buffers[0].buffer || std::any_of(std::begin(w.buffers), std::end(w.buffers),
                                                   [](const Buffer& b) { return !b.busy; });
    };
    if (oneFree()) return true;
    takeEvents(false, std::nullopt); // the compositor may have given one back by now
    return oneFree();
}

void WaylandDevice::show(GivenPicture& given) {
    bool whole = given.redrawWanted;
    given.redrawWanted = false;
    if (whole) {
        layOut();
        shown_.forget();
    }
    auto changes =
        shown_.takeChanges(*given.pixels, *given.palette, *given.rowVersions, given.latestVersion);
    given.shownVersion = given.latestVersion;
    drawChanges(changes, whole);
}

// Draws the changed rectangles of the picture into a free buffer, and shows it with those
// parts damaged.
void WaylandDevice::drawChanges(const std::vector<PictureRect>& changes, bool whole) {
    Wayland& w = *w_;
    const PicturePlacement& place = w.placement;
    if (!w.buffers[0].buffer && !w.makePictureBuffers(place.bufferWidth, place.bufferHeight)) {
        w.dropPictureBuffers();
        return;
    }
    const int scale = place.pictureScale, stride = w.bufferWidth;
    // A rectangle of the picture, in the buffer's pixels.
    auto inBuffer = [&](const PictureRect& r) {
        return PictureRect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    };
    // A free one, the one shown longest ago first: it has had the most time to come back.
    int pick = -1;
    for (int step = 1; step <= kBufferCount && pick < 0; ++step) {
        int i = (std::max(w.shown, 0) + step) % kBufferCount;
        if (!w.buffers[i].busy) pick = i;
    }
    if (pick < 0) { // none free: all of it again once one is
        picture.redrawWanted = true;
        return;
    }
    Buffer& b = w.buffers[pick];
    if (w.shown >= 0 && w.shown != pick && !whole) { // what was shown since it was drawn
        const Buffer& latest = w.buffers[w.shown];
        if (b.owedAll)
            std::memcpy(b.pixels, latest.pixels,
                        sizeof(std::uint32_t) * std::size_t(stride) * w.bufferHeight);
        else
            for (const PictureRect& owed : b.owed) {
                PictureRect r = inBuffer(owed);
                for (int y = r.y; y < r.y + r.height; ++y)
                    std::memcpy(b.pixels + y * stride + r.x, latest.pixels + y * stride + r.x,
                                sizeof(std::uint32_t) * r.width);
            }
    }
    b.owed.clear();
    b.owedAll = false;

    std::uint32_t colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = (*picture.palette)[a];
        colours[a] = kOpaque | std::uint32_t(eightBitLevel(c.red)) << 16 |
                     std::uint32_t(eightBitLevel(c.green)) << 8 | eightBitLevel(c.blue);
    }
    // Each picture pixel a square of `scale` x `scale` buffer pixels: a row drawn once,
    // then copied to the square's other rows.
    for (const PictureRect& r : changes)
        for (int y = r.y; y < r.y + r.height; ++y) {
            const std::uint8_t* source = &(*picture.pixels)[std::size_t(y) * kScreenWidth + r.x];
            std::uint32_t* row = b.pixels + std::size_t(y) * scale * stride + r.x * scale;
            for (int x = 0; x < r.width; ++x)
                std::fill_n(row + x * scale, scale, colours[source[x]]);
            for (int copy = 1; copy < scale; ++copy)
                std::memcpy(row + copy * stride, row, sizeof(std::uint32_t) * r.width * scale);
        }
    for (Buffer& other : w.buffers) {
        if (&other == &b) continue;
        if (whole)
            other.owedAll = true;
        else if (!other.owedAll)
            other.owed.insert(other.owed.end(), changes.begin(), changes.end());
        if (other.owed.size() > kMostOwed) { // kept from the compositor a while: copy it all
            other.owed.clear();
            other.owedAll = true;
        }
    }
    wl_surface_attach(w.picture, b.buffer, 0, 0);
    for (const PictureRect& change : changes) {
        PictureRect r = inBuffer(change);
        wl_surface_damage_buffer(w.picture, r.x, r.y, r.width, r.height);
    }
    wl_surface_commit(w.picture);
    b.busy = true;
    w.shown = pick;
    w.flush();
}

void WaylandDevice::beep() {
    if (options_.mute) return;
    if (!beeper_.beep()) ringTerminalBell();
}

LocalTime WaylandDevice::localTime() {
    return localTimeNow();
}

void WaylandDevice::writeTerminal(std::string_view utf8, bool isError) {
    writeToTerminal(utf8, isError);
}

#if defined(__SANITIZE_ADDRESS__)
// libdecor 0.1.1 (Debian 12's) makes a window's server-side decoration object where the
// compositor offers them and never destroys it, although the window is given back
// (libdecor_frame_unref): 80 bytes once a run, libdecor's own, not to hide ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdecor_decorate\n";
}
#endif
