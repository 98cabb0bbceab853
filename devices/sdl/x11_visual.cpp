/*
 * Classifies the default visual of the X display over a short-lived connection of its own, closed
 * before returning. Without X11 support it gives the default answer.
 */
#include "devices/sdl/x11_visual.h"

#include <SDL2/SDL_video.h>

#ifdef CHEQUE12_WITH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string_view>

DisplayVisual askDisplayVisual() {
    DisplayVisual answer;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Any driver but x11, or none started, keeps the defaults: colour, and no colour map.
    if (!driver || std::string_view(driver) != "x11") return answer;
    Display* display = XOpenDisplay(nullptr); // SDL's connection comes with a window only
    if (!display) return answer;
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    answer.showsColour = visual->c_class != StaticGray && visual->c_class != GrayScale;
    if (visual->c_class == PseudoColor || visual->c_class == StaticColor)
        answer.colourMapId = visual->visualid;
    XCloseDisplay(display);
    return answer;
}

#else // no X11: SDL's own paths are all there is

DisplayVisual askDisplayVisual() {
    return {};
}

#endif
