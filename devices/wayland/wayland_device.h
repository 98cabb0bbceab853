#pragma once
// The desktop device under Wayland, without SDL's video: libwayland-client and xdg-shell
// for the window (full screen at first, Alt+Enter switches to a window and back), libdecor
// for its decorations where the compositor draws none, xkbcommon for the keys (a held key
// repeating as the compositor says, through the frame loop's deadlines), SDL's audio alone
// for the beep. Nothing loads EGL, OpenGL or a GPU driver.
//
// The window is a black surface (one pixel, stretched by the compositor) with the picture
// on a subsurface in its middle. The picture's two shared-memory buffers hold it at the
// largest whole number of output pixels a picture pixel that fits, and the compositor is
// asked to show them one buffer pixel to an output pixel (the viewporter), on a scaled or
// fractionally scaled output too: it has nothing to smooth (weston would), and the picture
// stays pixel-exact.
// Only the tiles that changed since the last present are drawn into a buffer and damaged,
// at most once a display refresh.
#include "app/command_line.h"
#include "devices/beep/sdl_beep.h"
#include "devices/common/changed_tiles.h"
#include "devices/common/frame_loop.h"
#include "devices/common/picture_layout.h"
#include "devices/common/typed_keys.h"
#include "devices/posix/screenshot.h"
#include "display/device.h"

#include <memory>
#include <optional>
#include <string>

class WaylandDevice : public Device, public FrameHost {
  public:
    // Installs the handlers that let SIGINT, SIGTERM and SIGHUP end the program cleanly.
    explicit WaylandDevice(const DesktopOptions& options);
    ~WaylandDevice() override;
    WaylandDevice(const WaylandDevice&) = delete;
    WaylandDevice& operator=(const WaylandDevice&) = delete;

    // Connects to the compositor and finds what a window needs there (shared memory,
    // xdg-shell, subsurfaces). False, with nothing said, where it cannot: the caller
    // then uses another device.
    bool connect();
    // Why connect() failed, for --verbose.
    const std::string& whyNot() const { return whyNot_; }

    bool isMonochrome() override { return false; }
    bool openDisplay() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

    void waitForEvents(std::optional<MonotonicTime> until) override;
    std::string takeKey() override { return keys_.take(); }
    bool readyToShow() override;
    void show(GivenPicture& picture) override;
    MonotonicDuration refreshPeriod() override;
    void beep() override;
    void stepped(const Step& step) override {
        if (step.chequeBegun) cheque_ = *step.chequeBegun;
    }
    // The beep's sound output to give back, a held key's next repeat.
    std::optional<MonotonicTime> ownDeadline() override;
    std::optional<ProgramEnded> endAsked() override;
    bool hasWindow() override;

    struct Wayland; // the compositor's objects, and what it has told us
    // A key pressed on the keyboard, as the compositor numbers it, or `repeated` as it is
    // held.
    void handleKey(std::uint32_t key, bool repeated);

  private:
    void takeEvents(bool wait, std::optional<MonotonicTime> until);
    // Types the repeats of the key held that have fallen due; false if none had.
    bool repeatHeldKey();
    void layOut();
    void drawChanges(const std::vector<PictureRect>& changes, bool whole);
    void savePicture();

    DesktopOptions options_;
    std::unique_ptr<Wayland> w_;
    std::string whyNot_;
    ShownPicture shown_;
    ChequeShown cheque_; // the cheque on the screen, for the pictures PrintScreen saves
    TypeAhead keys_;
    SdlBeeper beeper_;
    PictureSaver pictureSaver_; // off the window's thread
};
