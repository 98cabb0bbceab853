#include "devices/sdl/x11_image_window.h"

#ifdef CHEQUE12_WITH_XLIB
#include "devices/xlib/xlib_presenter.h"

#include <SDL2/SDL_syswm.h>

struct X11ImageWindow::Xlib {
    Display* display = nullptr; // our own connection, not SDL's
    std::unique_ptr<XlibPresenter> presenter;
    ~Xlib() {
        presenter.reset();
        if (display) XCloseDisplay(display);
    }
};

std::unique_ptr<X11ImageWindow> X11ImageWindow::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto x = std::make_unique<Xlib>();
    x->display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!x->display) return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x->display, info.info.x11.window, &attributes) ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return nullptr;
    // No events are asked for on this connection: what comes is the server's word alone.
    x->presenter = std::make_unique<XlibPresenter>(x->display, info.info.x11.window, attributes,
                                                   [](const XEvent&) {});
    return std::unique_ptr<X11ImageWindow>(new X11ImageWindow(std::move(x)));
}

void X11ImageWindow::show(GivenPicture& given, int width, int height) {
    x_->presenter->followWindowSize(width, height, given);
    x_->presenter->show(given);
}

#else // without Xlib's shared memory: SDL's window surface

struct X11ImageWindow::Xlib {};
std::unique_ptr<X11ImageWindow> X11ImageWindow::open(SDL_Window*) {
    return nullptr;
}
void X11ImageWindow::show(GivenPicture&, int, int) {}

#endif

X11ImageWindow::X11ImageWindow(std::unique_ptr<Xlib> x) : x_(std::move(x)) {}
X11ImageWindow::~X11ImageWindow() = default;
