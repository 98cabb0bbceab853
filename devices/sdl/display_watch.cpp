#include "devices/sdl/display_watch.h"

#include "display/device.h"

#include <cstdio>
#include <string_view>

#ifdef CHEQUE12_WITH_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>
#endif

namespace {
bool windowGone = false;
bool reported = false;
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
    static const char kLine[] = "cheque12: the connection to the display was lost\n";
    std::fflush(stdout);
    [[maybe_unused]] auto written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

} // namespace

void watchDisplay() {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXConnectionLost);
}

void watchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ourWindow = info.info.x11.window;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void noteWindowSystemEvent(const SDL_Event& event) {
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = message->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == ourWindow) windowGone = true;
}
#else
void watchDisplay() {}
void watchWindow(SDL_Window*) {}
void noteWindowSystemEvent(const SDL_Event&) {}
#endif

bool displayLost() {
    return windowGone;
}

void endIfDisplayLost() {
    if (!windowGone) return;
    if (!reported) std::fprintf(stderr, "cheque12: the window was destroyed from outside\n");
    reported = true;
    throw ProgramEnded{1};
}
