#include "devices/x11/x11_device.h"

#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void endWith(const std::string& line) {
    std::fprintf(stderr, "cheque12: %s\n", line.c_str());
    throw ProgramEnded{1};
}

std::string windowName(const LinuxDesktopOptions& options) {
    if (options.target == DrawingTarget::rootWindow) return "the root window";
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx", static_cast<unsigned long>(options.windowId));
    return id;
}

} // namespace

X11Device::X11Device(const DesktopOptions& options, const LinuxDesktopOptions& target)
    : options_(options), target_(target) {
    installTerminationHandlers();
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        const char* name = std::getenv("DISPLAY");
        endWith(std::string("cannot open the X display ") + (name && *name ? name : "(DISPLAY is not set)"));
    }
    // Xlib's own handler would end the program; the requests that may fail (a window that
    // went, memory the server cannot share) are checked where they are made.
    errors_.emplace(display_);
    window_ = target.target == DrawingTarget::rootWindow ? DefaultRootWindow(display_) : Window(target.windowId);
    XWindowAttributes attributes{};
    Status found = XGetWindowAttributes(display_, window_, &attributes);
    const bool refused = errors_->sync() != 0;
    if (!found || refused || attributes.c_class != InputOutput) {
        XCloseDisplay(display_); // no destructor runs for an object never made
        endWith(windowName(target) + (found && !refused ? " cannot be drawn in" : " does not exist"));
    }
    attributes_ = attributes;
}

X11Device::~X11Device() {
    presenter_.reset();
    if (opened_ && !windowGone_) {
        XSelectInput(display_, window_, NoEventMask);
        // The window's own background, where it has one, in place of the picture.
        XClearWindow(display_, window_);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
}

bool X11Device::openDisplay() {
    if (opened_) return true;
    // Its size, its contents lost, its end; keys and the pointer are left to whoever made it.
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
    if (errors_->sync()) {
        std::fprintf(stderr, "cheque12: cannot draw in %s\n", windowName(target_).c_str());
        return false;
    }
    opened_ = true;
    presenter_ = std::make_unique<XlibPresenter>(display_, window_, attributes_,
                                                 [this](const XEvent& event) { handleEvent(event); });
    presenter_->followWindowSize(attributes_.width, attributes_.height, picture);
    OutputRect place = centredPicture(attributes_.width, attributes_.height);
    if (!presenter_->hasImage() && place.width > 0 && place.height > 0) { // too small shows nothing
        std::fprintf(stderr, "cheque12: cannot draw in %s: %d bits a pixel are not drawn\n",
                     windowName(target_).c_str(), attributes_.depth);
        return false;
    }
    if (options_.verbose)
        std::fprintf(stderr, "cheque12: drawing in %s through %s\n", windowName(target_).c_str(),
                     presenter_->sharesMemory() ? "X shared memory" : "XPutImage");
    return true;
}

void X11Device::show(GivenPicture& given) {
    presenter_->show(given);
}

void X11Device::takeEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handleEvent(event);
    }
}

// Takes in what the server has sent; with nothing there and a moment to wait for (nullopt:
// for as long as it takes), sleeps until something comes, the moment does or a signal. A
// short wait sleeps on the signals alone and takes the server's events after it.
void X11Device::waitForEvents(std::optional<MonotonicTime> until) {
    if (until && *until - Clock::now() <= kUnwatchedWait) {
        XFlush(display_);
        if (!endAsked()) sleepUntilReadable(-1, until);
        takeEvents();
        return;
    }
    for (;;) {
        bool handled = XPending(display_) > 0;
        takeEvents();
        if (handled || endAsked() || (until && Clock::now() >= *until)) return;
        XFlush(display_);
        sleepUntilReadable(ConnectionNumber(display_), until);
    }
}

std::optional<ProgramEnded> X11Device::endAsked() {
    if (int signal = pendingTerminationSignal()) return ProgramEnded{128 + signal, signal};
    if (windowGone_) return ProgramEnded{0};
    return std::nullopt;
}

void X11Device::handleEvent(const XEvent& event) {
    switch (event.type) {
    case ConfigureNotify:
        if (event.xconfigure.window == window_)
            if (presenter_) presenter_->followWindowSize(event.xconfigure.width, event.xconfigure.height, picture);
        break;
    case Expose:
        if (event.xexpose.count == 0) picture.redrawWanted = true;
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window_) windowGone_ = true; // nothing left to give back
        break;
    default:
        if (presenter_) presenter_->takeCompletion(event);
        break;
    }
}

void X11Device::beep() {
    if (options_.mute) return;
    XBell(display_, 0); // the display's own bell: a screensaver opens no sound output
    XFlush(display_);
}

LocalTime X11Device::localTime() {
    return localTimeNow();
}

void X11Device::writeTerminal(std::string_view utf8, bool isError) {
    writeToTerminal(utf8, isError);
}


