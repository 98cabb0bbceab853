// test_window WIDTH HEIGHT: makes and maps a plain window with a blue background, as a
// screensaver's host would, prints its id, and keeps it until killed. It also makes a
// pixmap and an input-only window and prints their ids after the window's: ids that name
// no window the program could draw in.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: test_window WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "test_window: cannot open the display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    XColor blue{}, exact{};
    XAllocNamedColor(display, DefaultColormap(display, screen), "blue", &blue, &exact);
    Window window = XCreateSimpleWindow(display, root, 0, 0, unsigned(std::atoi(argv[1])),
                                        unsigned(std::atoi(argv[2])), 0, 0, blue.pixel);
    XStoreName(display, window, "cheque12-test-window");
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    Pixmap pixmap = XCreatePixmap(display, root, 16, 16, unsigned(DefaultDepth(display, screen)));
    XSetWindowAttributes none{};
    Window inputOnly = XCreateWindow(display, root, 0, 0, 16, 16, 0, 0, InputOnly, CopyFromParent, 0, &none);
    XSync(display, False);
    std::printf("0x%lx 0x%lx 0x%lx\n", window, pixmap, inputOnly);
    std::fflush(stdout);
    for (;;) { // the server paints the background; we only keep the window
        XEvent event;
        XNextEvent(display, &event);
    }
}
