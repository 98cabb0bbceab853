#pragma once
// The screensaver device: draws into an X window someone else made (XScreenSaver's, or
// the root window) through Xlib alone, as X shared memory where the server offers it.
// It makes no window, changes nothing of the one it is given, grabs nothing and asks for
// no key events: whoever made the window watches the input, and ends the program with
// SIGTERM. No key ever comes; the exhibition mode's Return moves the program on.
//
// The picture is shown at the largest whole scale that fits the window, centred on
// black, and follows the window's size. Only the tiles that changed since the last
// present are converted and sent, at most once a display refresh; between cheques the
// device sleeps on the X connection and the signals' wake-up, and costs nothing.
// ProgramEnded is thrown from the constructor when the display or the window cannot be
// had, before there is any program to end.
#include "app/command_line.h"
#include "devices/desktop_command_line.h"
#include "devices/common/frame_loop.h"
#include "devices/xlib/x_errors.h"
#include "devices/xlib/xlib_presenter.h"
#include "display/device.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

class X11Device : public Device, public FrameHost {
  public:
    // Connects to the display and checks the window the options name; if either cannot
    // be had, says why in one line and ends the program with status 1.
    X11Device(const DesktopOptions& options, const LinuxDesktopOptions& target);
    // Puts the window's own background back and lets go of everything asked for.
    ~X11Device() override;
    X11Device(const X11Device&) = delete;
    X11Device& operator=(const X11Device&) = delete;

    bool isMonochrome() override { return attributes_.depth == 1; }
    bool openDisplay() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

    void waitForEvents(std::optional<MonotonicTime> until) override;
    std::string takeKey() override { return {}; } // no key can come
    void show(GivenPicture& picture) override;
    MonotonicDuration refreshPeriod() override { return std::chrono::microseconds(16667); }
    void beep() override;
    std::optional<ProgramEnded> endAsked() override;
    bool hasWindow() override { return opened_; }

  private:
    void handleEvent(const XEvent& event);
    void takeEvents();

    DesktopOptions options_;
    LinuxDesktopOptions target_; // the window to draw in
    Display* display_ = nullptr;
    std::optional<XErrorCatcher> errors_; // for as long as the display is ours
    Window window_ = 0;
    XWindowAttributes attributes_{};
    bool opened_ = false;
    bool windowGone_ = false; // destroyed by whoever made it
    std::unique_ptr<XlibPresenter> presenter_;
};
