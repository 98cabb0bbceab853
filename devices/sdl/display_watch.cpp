#include "devices/sdl/display_watch.h"


#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef CHEQUE12_WITH_X11
#include <X11/Xlib.h>
#include <unistd.h>
#endif
#ifdef CHEQUE12_WITH_WAYLAND
#include <wayland-client-core.h>
#endif

namespace {
bool windowGone = false;
bool reported = false;
constexpr const char* kConnectionLost = "cheque12: the connection to the display was lost\n";
} // namespace

#ifdef CHEQUE12_WITH_X11
namespace {

Window ourWindow = 0;

// Requests about a window that is gone fail; that is expected once it has gone. Other
// failures are SDL's to notice: Xlib's default would end the program.
int onXError(Display*, XErrorEvent* error) {
    if (ourWindow && error->resourceid == ourWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        windowGone = true;
    return 0;
}

// The connection is lost: nothing more can be done with the display, and Xlib does not
// let this return, so the program ends here.
int onXConnectionLost(Display*) {
    std::fflush(stdout);
    [[maybe_unused]] auto written = write(STDERR_FILENO, kConnectionLost, std::strlen(kConnectionLost));
    _exit(1);
}

void watchX11Window(const SDL_SysWMinfo& info) {
    if (info.subsystem != SDL_SYSWM_X11) return;
    ourWindow = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

} // namespace

void guardDisplayErrors() {
    XSetErrorHandler(onXError);
}

void watchDisplay() {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXConnectionLost);
}

void noteWindowSystemEvent(const SDL_Event& event) {
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == ourWindow) windowGone = true;
}
#else
namespace {
void watchX11Window(const SDL_SysWMinfo&) {}
} // namespace
void guardDisplayErrors() {}
void watchDisplay() {}
void noteWindowSystemEvent(const SDL_Event&) {}
#endif

// SDL turns a broken connection to the Wayland compositor into a quit event, as if the
// window had been closed; the connection itself keeps the error.
namespace {
#ifdef CHEQUE12_WITH_WAYLAND
wl_display* ourWaylandDisplay = nullptr;

void watchWaylandWindow(const SDL_SysWMinfo& info) {
    if (info.subsystem == SDL_SYSWM_WAYLAND) ourWaylandDisplay = info.info.wl.display;
}
bool waylandConnectionLost() {
    return ourWaylandDisplay && wl_display_get_error(ourWaylandDisplay) != 0;
}
#else
void watchWaylandWindow(const SDL_SysWMinfo&) {}
bool waylandConnectionLost() {
    return false;
}
#endif
} // namespace

void watchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
    watchX11Window(info);
    watchWaylandWindow(info);
}

bool displayLost() {
    return windowGone || waylandConnectionLost();
}

bool displayLostSaid() {
    if (!displayLost()) return false;
    if (!reported)
        std::fputs(windowGone ? "cheque12: the window was destroyed from outside\n" : kConnectionLost, stderr);
    reported = true;
    return true;
}
