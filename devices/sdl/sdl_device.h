#pragma once
// The real device: an SDL2 window showing the picture (fullscreen at first, Alt+Enter
// switches to a window and back), its keyboard, the sound card for the beep, the local
// clock and the terminal the program was started from.
#include "display/device.h"
#include "devices/sdl/desktop.h"
#include "devices/sdl/key_translation.h"
#include "devices/sdl/sdl_beep.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <string>

class SdlDevice : public Device {
  public:
    // Installs the handlers that let SIGINT, SIGTERM and SIGHUP end the program cleanly.
    explicit SdlDevice(const DesktopOptions& options = {});
    // Gives the display back as it was found.
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    bool isMonochrome() override;
    bool openDisplay() override;
    void present(const Picture& picture) override;
    void endOfPass() override;
    std::string takeKey() override;
    void waitForAnyKey() override;
    void beep() override;
    LocalTime localTime() override;
    void writeTerminal(std::string_view utf8, bool isError) override;

  private:
    using Clock = std::chrono::steady_clock;

    bool startVideo();
    bool createWindow();
    SDL_Rect windowPlace(int displayIndex) const;
    void handleEvents(int waitMilliseconds);
    void handleEvent(const SDL_Event& event);
    void toggleFullscreen();
    void savePicture();
    bool pictureWaiting() const;
    void showIfDue();
    void upload();
    void render();
    void closeDisplay();

    DesktopOptions options_;
    bool videoStarted_ = false;
    std::string videoFailure_; // why the display could not be used, once tried
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;

    const Framebuffer* pixels_ = nullptr; // the Screen's picture, once shown
    const Palette* palette_ = nullptr;
    std::uint64_t latestVersion_ = 0;
    std::uint64_t uploadedVersion_ = ~std::uint64_t{0}; // what the texture holds
    bool textureValid_ = false;
    bool redrawWanted_ = false; // the window lost its content (expose, resize)
    Clock::time_point lastShown_{};
    Clock::duration refreshPeriod_ = std::chrono::microseconds(16667);
    Clock::time_point nextPass_{};
    Clock::time_point lastLooked_{}; // when events were last taken in

    KeyboardReader keyboard_;
    SdlBeeper beeper_;
};
