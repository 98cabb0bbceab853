#pragma once
// Errors the X server sends about one connection's requests, kept for the program to look
// at rather than ending it, as Xlib's own handler would. Xlib has one error handler for
// every connection in the process: an error about another connection (SDL's own, say,
// beside a second one of ours) goes on to the handler there was before. Catchers nest, the
// latest made for a connection taking its errors, and are let go of in the reverse order.
#include <X11/Xlib.h>

class XErrorCatcher {
  public:
    explicit XErrorCatcher(Display* display);
    ~XErrorCatcher();
    XErrorCatcher(const XErrorCatcher&) = delete;
    XErrorCatcher& operator=(const XErrorCatcher&) = delete;

    // Waits until the server has handled every request sent so far, and returns the code
    // of the first error it sent about them since the last call: 0 for none.
    int sync();

  private:
    static int catchError(Display* display, XErrorEvent* error);

    Display* display_;
    int firstError_ = 0;
};
