/*
 * Records X errors per display instead of letting Xlib's default handler end the program. Xlib
 * keeps one handler per process, so live catchers share it through a list: the first installs it,
 * the last restores the earlier one.
 */
#include "devices/xlib/x_errors.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<XErrorCatcher*> catchers;  // the latest made last
XErrorHandler handlerBefore = nullptr; // the one there was before the first catcher

} // namespace

XErrorCatcher::XErrorCatcher(Display* display) : display_(display) {
    if (catchers.empty()) handlerBefore = XSetErrorHandler(catchError);
    catchers.push_back(this);
}

XErrorCatcher::~XErrorCatcher() {
    catchers.erase(std::find(catchers.begin(), catchers.end(), this));
    if (catchers.empty()) XSetErrorHandler(handlerBefore);
}

int XErrorCatcher::sync() {
    // Waits until the server has processed all earlier requests, so their errors have arrived.
    XSync(display_, False);
    return std::exchange(firstError_, 0);
}

int XErrorCatcher::catchError(Display* display, XErrorEvent* error) {
    // Searched from the back: the latest catcher on a display gets its errors.
    auto catcher = std::find_if(catchers.rbegin(), catchers.rend(),
                                [&](const XErrorCatcher* c) { return c->display_ == display; });
    if (catcher == catchers.rend()) return handlerBefore ? handlerBefore(display, error) : 0;
    if ((*catcher)->firstError_ == 0) (*catcher)->firstError_ = error->error_code;
    return 0;
}
