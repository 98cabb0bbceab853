#include "devices/sdl/sdl_device.h"

#include "devices/posix/signals.h"
#include "devices/sdl/desktop.h"
#include "devices/posix/terminal.h"
#include "devices/sdl/screenshot.h"
#include "devices/sdl/sdl_layout.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <thread>

namespace {

constexpr auto kPassPeriod = std::chrono::nanoseconds(1'000'000'000 / 300); // 300 passes a second
// Passes late by up to this much are made up for (a present waiting for the display's
// refresh); after a longer stall the drawing goes on at its pace without rushing.
constexpr auto kCatchUpLimit = 10 * kPassPeriod;
// How long an empty key poll rests waiting for an event: short enough to be unnoticed,
// long enough that a program polling without a pause costs next to nothing.
constexpr int kKeyWaitMilliseconds = 10;
// While drawing, the window system is looked at once a pass; a present that follows
// closer than this on another look skips its own.
constexpr auto kLookAgainAfter = std::chrono::milliseconds(1);

std::uint32_t toArgb(const Rgb6& colour) {
    auto eight = [](std::uint8_t level) { return std::uint32_t(level * 255 / 63); };
    return 0xFF000000u | eight(colour.red) << 16 | eight(colour.green) << 8 | eight(colour.blue);
}

// SDL's stand-ins for a display, which draw where nobody can see.
bool isInvisibleDriver(std::string_view name) {
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

} // namespace

SdlDevice::SdlDevice(const DesktopOptions& options) : options_(options) {
    installTerminationHandlers();
}

SdlDevice::~SdlDevice() {
    closeDisplay();
}

bool SdlDevice::startVideo() {
    if (videoStarted_ || !videoFailure_.empty()) return videoStarted_;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");      // ours give the signal's exit status
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"); // it may wait for a key for hours
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "cheque12");
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) { // the user's own choice, whatever it is
        videoStarted_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        if (!videoStarted_) videoFailure_ = SDL_GetError();
        return videoStarted_;
    }
    // Each real display in SDL's order; without one, SDL would settle for an invisible one.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string name = SDL_GetVideoDriver(i);
        if (isInvisibleDriver(name)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return videoStarted_ = true;
        videoFailure_ += (videoFailure_.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    }
    if (videoFailure_.empty()) videoFailure_ = "no display driver";
    return false;
}

bool SdlDevice::isMonochrome() {
    SDL_DisplayMode mode;
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    return mode.format != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(mode.format) < 4;
}

bool SdlDevice::openDisplay() {
    if (window_) return true;
    if (startVideo() && createWindow()) return true;
    if (videoFailure_.empty()) videoFailure_ = SDL_GetError();
    std::fprintf(stderr, "cheque12: cannot open a window: %s\n", videoFailure_.c_str());
    closeDisplay();
    return false;
}

bool SdlDevice::createWindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Made the size of the whole display as well as fullscreen: where no window manager
    // carries out the fullscreen request, the window still covers the display.
    SDL_Rect display{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayBounds(0, &display);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) {
        window_ = SDL_CreateWindow("cheque12", display.x, display.y, display.w, display.h,
                                   flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect place = windowPlace(0);
        window_ = SDL_CreateWindow("cheque12", place.x, place.y, place.w, place.h, flags);
    }
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, std::min(kScreenWidth, display.w),
                             std::min(kScreenHeight, display.h));
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (!texture_) return false;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        refreshPeriod_ = std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
    // Fullscreen, the pointer would only hide part of the picture.
    SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    return true;
}

void SdlDevice::present(const Picture& picture) {
    pixels_ = &picture.pixels;
    palette_ = &picture.palette;
    latestVersion_ = picture.version;
    // A key poll has just looked for events while it rested; no need to look again.
    if (Clock::now() - lastLooked_ >= kLookAgainAfter) handleEvents(0);
    endIfSignalled();
    showIfDue();
}

// Shows a changed picture, or one the window lost, at most once a display refresh; a
// later call shows whatever is left over.
void SdlDevice::showIfDue() {
    if (!pictureWaiting() || Clock::now() - lastShown_ < refreshPeriod_) return;
    if (!textureValid_ || uploadedVersion_ != latestVersion_) upload();
    render();
}

bool SdlDevice::pictureWaiting() const {
    bool changed = !textureValid_ || uploadedVersion_ != latestVersion_;
    return window_ && pixels_ && (changed || redrawWanted_);
}

void SdlDevice::upload() {
    void* target;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
    std::uint32_t colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) colours[a] = toArgb((*palette_)[a]);
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target) + y * pitch);
        const std::uint8_t* source = &(*pixels_)[y * kScreenWidth];
        for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(texture_);
    uploadedVersion_ = latestVersion_;
    textureValid_ = true;
}

void SdlDevice::render() {
    // Output pixels, not window points: on a high-DPI screen there are more of them.
    int width, height;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    OutputRect place = centredPicture(width, height);
    SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    redrawWanted_ = false;
    lastShown_ = Clock::now();
}

// Passes advance at a steady rate on the monotonic clock, whatever the wall clock does.
void SdlDevice::endOfPass() {
    nextPass_ += kPassPeriod;
    auto now = Clock::now();
    if (nextPass_ < now - kCatchUpLimit) nextPass_ = now;
    if (nextPass_ > now) std::this_thread::sleep_until(nextPass_);
    endIfSignalled(); // events are handled by the present() that comes with every pass
}

std::string SdlDevice::takeKey() {
    if (keyboard_.empty()) {
        // Rest in the event wait rather than spin, but wake in time for a picture that
        // is waiting for the next refresh.
        int wait = kKeyWaitMilliseconds;
        if (pictureWaiting()) {
            auto due = std::chrono::ceil<std::chrono::milliseconds>(lastShown_ + refreshPeriod_ -
                                                                    Clock::now());
            wait = std::clamp(int(due.count()), 0, wait);
        }
        handleEvents(wait);
    }
    showIfDue();
    return keyboard_.take();
}

void SdlDevice::waitForAnyKey() {
    if (window_) {
        while (takeKey().empty()) {
        }
    } else {
        waitForTerminalKey();
        endIfSignalled();
    }
}

// Reads what the window system has sent, waiting up to waitMilliseconds for the first
// event. Each look at the window system costs a little, so it looks once and then only
// drains what that look brought in.
void SdlDevice::handleEvents(int waitMilliseconds) {
    endIfSignalled();
    if (!window_) return;
    SDL_Event event;
    if (waitMilliseconds > 0) {
        if (SDL_WaitEventTimeout(&event, waitMilliseconds)) handleEvent(event);
    } else {
        SDL_PumpEvents();
    }
    lastLooked_ = Clock::now();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handleEvent(event);
    keyboard_.settle();
    endIfSignalled();
}

void SdlDevice::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) throw ProgramEnded{0}; // the window's close button
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            redrawWanted_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        textureValid_ = false;
        break;
    default:
        break;
    }
    switch (keyboard_.read(event)) {
    case KeyboardReader::Command::toggleFullscreen:
        toggleFullscreen();
        break;
    case KeyboardReader::Command::savePicture:
        savePicture();
        break;
    case KeyboardReader::Command::none:
        break;
    }
}

// Whatever happens to the file, the program goes on.
void SdlDevice::savePicture() {
    if (!pixels_) return; // nothing drawn yet
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string line = ::savePicture(picturesFolder(), *pixels_, *palette_, local) + "\n";
    std::fputs(line.c_str(), stderr);
}

// A window at the largest whole scale the desktop has room for, in its middle.
SDL_Rect SdlDevice::windowPlace(int displayIndex) const {
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayUsableBounds(displayIndex, &usable);
    int scale = std::max(1, largestWholeScale(usable.w, usable.h));
    return {int(SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex)),
            int(SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex)), kScreenWidth * scale,
            kScreenHeight * scale};
}

void SdlDevice::toggleFullscreen() {
    int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
        SDL_Rect place = windowPlace(index);
        if (SDL_SetWindowFullscreen(window_, 0) != 0) return;
        SDL_SetWindowSize(window_, place.w, place.h);
        SDL_SetWindowPosition(window_, place.x, place.y);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(index, &display) == 0) { // as at the start, for the same reason
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
        SDL_ShowCursor(SDL_DISABLE);
    }
    redrawWanted_ = true;
}

void SdlDevice::beep() {
    if (!beeper_.beep()) ringTerminalBell();
}

LocalTime SdlDevice::localTime() {
    return localTimeNow();
}

void SdlDevice::writeTerminal(std::string_view utf8, bool isError) {
    writeToTerminal(utf8, isError);
}

void SdlDevice::closeDisplay() {
    beeper_.close();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
}

std::unique_ptr<Device> makeDesktopDevice(const DesktopOptions& options) {
    return std::make_unique<SdlDevice>(options);
}
