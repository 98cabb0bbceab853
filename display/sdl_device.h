/*
 * Declares a Device that owns its SDL handles and key queue but only borrows the pixels and
 * palette last presented, which must outlive any later redraw. Two version numbers decide whether
 * to draw, while separate time points on the steady clock pace drawing and passes.
 */
#pragma once
// The real device: an SDL2 window showing the picture, its keyboard, the local clock and
// the terminal the program was started from.
#include "display/device.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

class SdlDevice : public Device {
public:
    SdlDevice() = default;
    ~SdlDevice() override;
    // A copy would hold the same SDL handles, and both destructors would destroy them.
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
    [[noreturn]] void end(int status) override;

private:
    using Clock = std::chrono::steady_clock;

    bool startVideo();
    void handleEvents(int waitMilliseconds);
    void handleEvent(const SDL_Event& event);
    void queueKey(std::string key);
    void redraw();
    void closeDisplay();

    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;

    const Framebuffer* pixels_ = nullptr; // the Screen's picture, once shown
    const Palette* palette_ = nullptr;
    std::uint64_t latestVersion_ = 0;
    // Starts unequal to latestVersion_, so even a first picture with version 0 counts as not yet
    // shown.
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    Clock::time_point lastShown_{};
    Clock::duration refreshPeriod_ = std::chrono::microseconds(16667);
    Clock::time_point nextPass_{};

    std::deque<std::string> keys_;
};
