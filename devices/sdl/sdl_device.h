#pragma once
// The real device: an SDL2 window showing the picture (fullscreen at first, Alt+Enter
// switches to a window and back), its keyboard, the sound card for the beep, the local
// clock and the terminal the program was started from.
//
// The picture goes out under X as the program's own Xlib images; elsewhere through SDL's
// window surface (plain memory the window system shows; no OpenGL, no GPU driver loaded);
// through SDL's renderer when the user asks for it or the window system has no such memory
// (Wayland, where the program also has a device of its own). Either way only the tiles
// that changed since the last present are converted and sent, at most once a display
// refresh.
#include "display/device.h"
#include "devices/common/changed_tiles.h"
#include "app/command_line.h"
#include "devices/sdl/key_translation.h"
#include "devices/common/frame_loop.h"
#include "devices/beep/sdl_beep.h"
#include "devices/posix/screenshot.h"
#include "devices/common/picture_layout.h"
#include "devices/sdl/x11_image_window.h"
#include "devices/sdl/x11_visual.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

class SdlDevice : public Device, public FrameHost {
  public:
    // Installs the handlers that let SIGINT, SIGTERM and SIGHUP end the program cleanly.
    // useRenderer: presents through SDL's renderer (GPU) rather than the window surface.
    // Its waits are timed by `clock`: the real one, or a pretend one in tests.
    explicit SdlDevice(const DesktopOptions& options = {}, bool useRenderer = false,
                       PaceClock& clock = realPaceClock());
    // Gives the display back as it was found.
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    bool isMonochrome() override;
    bool openDisplay() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

    void waitForEvents(std::optional<MonotonicTime> until) override;
    std::string takeKey() override;
    void show(GivenPicture& picture) override;
    MonotonicDuration refreshPeriod() override { return refreshPeriod_; }
    void beep() override;
    void stepped(const Step& step) override {
        if (step.chequeBegun) cheque_ = *step.chequeBegun;
    }
    std::optional<MonotonicTime> ownDeadline() override { return beeper_.releaseDue(); }
    std::optional<ProgramEnded> endAsked() override;
    bool hasWindow() override { return window_ != nullptr; }
    void waitForKeyWithoutWindow() override;

    // How many times the picture has gone out to the window so far.
    long presentsMade() const { return presents_; }

  private:
    using Clock = std::chrono::steady_clock;

    bool startVideo();
    bool createWindow();
    SDL_Rect windowPlace(int displayIndex) const;
    bool userWantsRenderer() const;
    bool wantsRenderer() const;
    bool createRenderer();
    bool createTexture();
    void sayHowPresented();
    void handleEvent(const SDL_Event& event);
    void toggleFullscreen();
    void savePicture();
    void showOnSurface(const std::vector<PictureRect>& changes, bool wholeWindow);
    void showThroughRenderer(const std::vector<PictureRect>& changes);
    void closeDisplay();

    DesktopOptions options_;
    bool useRenderer_;
    PaceClock& clock_;
    long presents_ = 0;
    ChequeShown cheque_; // the cheque on the screen, for the pictures PrintScreen saves
    bool videoStarted_ = false;
    std::string videoFailure_; // why the display could not be used, once tried
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr; // only on the renderer path
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<X11ImageWindow> imageWindow_; // under X, where it can be had
    bool fullscreenWithoutSdl_ = false; // full screen from the start under X, unknown to SDL
    DisplayVisual displayVisual_;

    ShownPicture shown_;
    MonotonicDuration refreshPeriod_ = std::chrono::microseconds(16667);
    std::optional<ProgramEnded> endAsked_; // the close button, or a graphics device lost

    // The window surface's layout: the picture's place and, for each of its output
    // columns, the picture column it shows.
    OutputRect surfacePlace_{};
    std::vector<int> sourceColumn_;

    KeyboardReader keyboard_;
    SdlBeeper beeper_;
    PictureSaver pictureSaver_; // off the window's thread
};
