/*
 * Sets or withdraws the full-screen state of SDL's X window, using SDL's own connection. Marking
 * writes the property directly, for a window not yet shown; unmarking sends a request to the root
 * window. On other window systems, or without X11 support, marking returns false and unmarking
 * does nothing.
 */
#include "devices/sdl/x11_fullscreen.h"

#ifdef CHEQUE12_WITH_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// display and id are set only when the result is true; the connection stays SDL's and must not be
// closed.
bool x11Window(SDL_Window* window, Display*& display, Window& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

} // namespace

bool markX11Fullscreen(SDL_Window* window) {
    Display* display;
    Window id;
    if (!x11Window(window, display, id)) return false;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Replaces the whole state list with this one atom. Format 32 means an array of longs to Xlib,
    // which an Atom matches.
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&fullscreen), 1);
    return true;
}

void unmarkX11Fullscreen(SDL_Window* window) {
    Display* display;
    Window id;
    if (!x11Window(window, display, id)) return;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    // Zeroed so that data.l[2], a possible second property, reads as none.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    message.xclient.message_type = state;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 0; // _NET_WM_STATE_REMOVE
    message.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    message.xclient.data.l[3] = 1; // from an application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XFlush(display);
}

#else

bool markX11Fullscreen(SDL_Window*) {
    return false;
}
void unmarkX11Fullscreen(SDL_Window*) {}

#endif
