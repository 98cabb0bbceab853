#include "devices/sdl/sdl_device.h"

#include "devices/posix/signals.h"
#include "devices/posix/terminal.h"
#include "devices/sdl/display_watch.h"
#include "devices/posix/screenshot.h"
#include "devices/common/picture_layout.h"
#include "devices/sdl/x11_fullscreen.h"
#include "devices/sdl/x11_visual.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

namespace {

// SDL's stand-ins for a display, which draw where nobody can see.
bool isInvisibleDriver(std::string_view name) {
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

// Window systems where SDL's window surface is the window system's own memory. Elsewhere
// (Wayland, KMS) SDL makes the surface with a renderer of its own, and ours does better.
bool hasNativeWindowSurface(std::string_view driver) {
    return driver == "x11" || driver == "windows" || driver == "cocoa" || driver == "haiku";
}

// Whether libwayland could look for a compositor at all: a socket handed over, or a
// display name it can find (an absolute path, or a name in the runtime folder). Without
// one it fails anyway, after a line of its own on standard error.
bool mayHaveWayland() {
    auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value ? std::string_view(value) : std::string_view();
    };
    return !given("WAYLAND_SOCKET").empty() || given("WAYLAND_DISPLAY").starts_with('/') ||
           given("XDG_RUNTIME_DIR").starts_with('/');
}

bool environmentSays(const char* name) {
    const char* value = std::getenv(name);
    return value && *value && std::string_view(value) != "0";
}

// Woken on the signal thread: an event that ends the window system's wait.
void wakeEventWait() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

} // namespace

SdlDevice::SdlDevice(const DesktopOptions& options, bool useRenderer, PaceClock& clock)
    : options_(options), useRenderer_(useRenderer), clock_(clock), beeper_(options.verbose) {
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
    guardDisplayErrors();
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) { // the user's own choice, whatever it is
        videoStarted_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        if (!videoStarted_) videoFailure_ = SDL_GetError();
    } else {
        // Each real display in SDL's order; without one, SDL would settle for an invisible one.
        for (int i = 0; i < SDL_GetNumVideoDrivers() && !videoStarted_; ++i) {
            std::string name = SDL_GetVideoDriver(i);
            if (isInvisibleDriver(name) || (name == "wayland" && !mayHaveWayland())) continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
            videoStarted_ = SDL_Init(SDL_INIT_VIDEO) == 0;
            if (!videoStarted_)
                videoFailure_ += (videoFailure_.empty() ? "" : "; ") + name + ": " + SDL_GetError();
        }
        if (!videoStarted_ && videoFailure_.empty()) videoFailure_ = "no display driver";
    }
    if (videoStarted_) {
        videoFailure_.clear();
        displayVisual_ = askDisplayVisual();
        // SDL would pick a DirectColor or TrueColor visual of the same depth, whose
        // 8-bit formats it cannot draw in; the default colour map it can show through Xlib.
        if (displayVisual_.colourMapId)
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(displayVisual_.colourMapId).c_str());
        setTerminationWakeUp(wakeEventWait);
        watchDisplay();
    }
    return videoStarted_;
}

// Monochrome: a display of shades of grey alone, or of fewer than 16 colours' depth; a
// colour display of any depth is drawn on, in the nearest colours it has.
bool SdlDevice::isMonochrome() {
    SDL_DisplayMode mode;
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    if (!displayVisual_.showsColour) return true;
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

bool SdlDevice::userWantsRenderer() const {
    return useRenderer_ || environmentSays("CHEQUE12_RENDERER") ||
           SDL_GetHint(SDL_HINT_RENDER_DRIVER);
}

bool SdlDevice::wantsRenderer() const {
    if (displayVisual_.colourMapId) return false; // SDL's renderers cannot draw on a colour map
    return userWantsRenderer() || !hasNativeWindowSurface(SDL_GetCurrentVideoDriver());
}

bool SdlDevice::createWindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Rect display{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayBounds(0, &display);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen && std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
        // Marked full screen before it is shown, without SDL's wait for the window manager.
        window_ = SDL_CreateWindow("cheque12", display.x, display.y, display.w, display.h,
                                   flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        if (window_) {
            fullscreenWithoutSdl_ = markX11Fullscreen(window_);
            SDL_ShowWindow(window_);
        }
    } else if (options_.fullscreen) {
        window_ = SDL_CreateWindow("cheque12", display.x, display.y, display.w, display.h,
                                   flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_Rect place = windowPlace(0);
        window_ = SDL_CreateWindow("cheque12", place.x, place.y, place.w, place.h, flags);
    }
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, std::min(kScreenWidth, display.w),
                             std::min(kScreenHeight, display.h));
    if (wantsRenderer()) {
        if (!createRenderer() || !createTexture()) return false;
    } else {
        // The window system's memory itself, not a texture behind SDL's back: under X
        // images of our own, the screensaver's; elsewhere SDL's window surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!(imageWindow_ = X11ImageWindow::open(window_, picture)) && !SDL_GetWindowSurface(window_))
            return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        refreshPeriod_ = std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
    // Fullscreen, the pointer would only hide part of the picture.
    SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    watchWindow(window_);
    if (options_.verbose) sayHowPresented();
    return true;
}

bool SdlDevice::createRenderer() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    return renderer_ != nullptr;
}

bool SdlDevice::createTexture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    shown_.forget(); // a new texture holds nothing yet
    picture.redrawWanted = true;
    return texture_ != nullptr;
}

void SdlDevice::sayHowPresented() {
    std::string driver = SDL_GetCurrentVideoDriver();
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        std::fprintf(stderr, "cheque12: presenting through SDL's %s renderer on %s%s\n", info.name,
                     driver.c_str(), info.flags & SDL_RENDERER_PRESENTVSYNC ? ", with vsync" : "");
    else if (imageWindow_)
        std::fprintf(stderr, "cheque12: presenting through %s\n", imageWindow_->describe().c_str());
    else
        std::fprintf(stderr, "cheque12: presenting through the window surface on %s\n",
                     driver.c_str());
}

void SdlDevice::show(GivenPicture& given) {
    ++presents_;
    if (imageWindow_) {
        int width, height;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        imageWindow_->show(given, width, height);
        return;
    }
    bool wholeWindow = given.redrawWanted;
    given.redrawWanted = false;
    if (wholeWindow) shown_.forget();
    auto changes = shown_.takeChanges(*given.pixels, *given.palette, *given.rowVersions,
                                       given.latestVersion);
    given.shownVersion = given.latestVersion;
    if (renderer_) {
        showThroughRenderer(changes);
    } else {
        showOnSurface(changes, wholeWindow);
    }
}

void SdlDevice::showOnSurface(const std::vector<PictureRect>& changes, bool wholeWindow) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_); // made anew after a resize
    if (!surface) return;
    OutputRect place = centredPicture(surface->w, surface->h);
    if (!(place == surfacePlace_) || int(sourceColumn_.size()) != place.width) {
        surfacePlace_ = place;
        sourceColumn_.resize(place.width);
        for (int x = 0; x < place.width; ++x) sourceColumn_[x] = x * kScreenWidth / place.width;
        if (!wholeWindow) { // the layout moved under us: draw it all
            picture.redrawWanted = true;
            return;
        }
    }
    std::uint32_t colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = (*picture.palette)[a];
        colours[a] = SDL_MapRGB(surface->format, eightBitLevel(c.red), eightBitLevel(c.green),
                                eightBitLevel(c.blue));
    }
    const int bytes = surface->format->BytesPerPixel;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (wholeWindow) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    // A picture column x starts at this output column, a row y at this output row.
    auto outputX = [&](int x) { return place.x + (x * place.width + kScreenWidth - 1) / kScreenWidth; };
    auto outputY = [&](int y) { return place.y + (y * place.height + kScreenHeight - 1) / kScreenHeight; };
    std::vector<SDL_Rect> sent;
    sent.reserve(changes.size());
    for (const PictureRect& change : changes) {
        SDL_Rect out{outputX(change.x), outputY(change.y), 0, 0};
        out.w = outputX(change.x + change.width) - out.x;
        out.h = outputY(change.y + change.height) - out.y;
        if (out.w <= 0 || out.h <= 0) continue;
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        int lastSourceRow = -1;
        std::uint8_t* lastRow = nullptr;
        for (int oy = out.y; oy < out.y + out.h; ++oy) {
            std::uint8_t* row = base + oy * surface->pitch + out.x * bytes;
            int sourceRow = (oy - place.y) * kScreenHeight / place.height;
            if (sourceRow == lastSourceRow) { // the same picture row, scaled up
                std::memcpy(row, lastRow, std::size_t(out.w) * bytes);
                continue;
            }
            const std::uint8_t* source = &(*picture.pixels)[sourceRow * kScreenWidth];
            const int* column = &sourceColumn_[out.x - place.x];
            if (bytes == 4) {
                auto* target = reinterpret_cast<std::uint32_t*>(row);
                for (int i = 0; i < out.w; ++i) target[i] = colours[source[column[i]]];
            } else {
                for (int i = 0; i < out.w; ++i) {
                    std::uint32_t value = colours[source[column[i]]];
                    if (SDL_BYTEORDER == SDL_BIG_ENDIAN) value <<= 8 * (4 - bytes);
                    std::memcpy(row + i * bytes, &value, bytes);
                }
            }
            lastSourceRow = sourceRow;
            lastRow = row;
        }
        sent.push_back(out);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    int failed = wholeWindow ? SDL_UpdateWindowSurface(window_)
                             : SDL_UpdateWindowSurfaceRects(window_, sent.data(), int(sent.size()));
    if (failed) picture.redrawWanted = true; // the surface went with a resize: draw it all anew
}

void SdlDevice::showThroughRenderer(const std::vector<PictureRect>& changes) {
    std::uint32_t colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        const Rgb6& c = (*picture.palette)[a];
        colours[a] = 0xFF000000u | std::uint32_t(eightBitLevel(c.red)) << 16 |
                     std::uint32_t(eightBitLevel(c.green)) << 8 | eightBitLevel(c.blue);
    }
    for (const PictureRect& change : changes) {
        SDL_Rect area{change.x, change.y, change.width, change.height};
        void* target;
        int pitch;
        if (SDL_LockTexture(texture_, &area, &target, &pitch) != 0) continue;
        for (int y = 0; y < area.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target) + y * pitch);
            const std::uint8_t* source = &(*picture.pixels)[(area.y + y) * kScreenWidth + area.x];
            for (int x = 0; x < area.w; ++x) row[x] = colours[source[x]];
        }
        SDL_UnlockTexture(texture_);
    }
    // A renderer's back buffer holds nothing dependable: each present draws it all.
    // Output pixels, not window points: on a high-DPI screen there are more of them.
    int width, height;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    OutputRect place = centredPicture(width, height);
    SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

std::string SdlDevice::takeKey() {
    return keyboard_.take();
}

void SdlDevice::waitForKeyWithoutWindow() {
    waitForTerminalKey();
}

std::optional<ProgramEnded> SdlDevice::endAsked() {
    if (int signal = pendingTerminationSignal()) return ProgramEnded{128 + signal, signal};
    if (displayLostSaid()) return ProgramEnded{1};
    return endAsked_;
}

// Reads what the window system has sent, waiting until `until` at most for the first
// event. Each look at the window system costs a little, so it looks once and then only
// drains what that look brought in. A short wait, between a pattern's frames, is a plain
// sleep and one look after it: SDL's own wait looks at the window system a dozen times
// before it sleeps, every frame.
void SdlDevice::waitForEvents(std::optional<MonotonicTime> until) {
    // A signal that came before the wait: its wake-up event is queued too.
    if (!window_ || pendingTerminationSignal()) return;
    SDL_Event event;
    if (!until) {
        if (SDL_WaitEvent(&event)) handleEvent(event);
    } else if (auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock_.now()).count(); left > 0) {
        if (*until - clock_.now() <= kUnwatchedWait) {
            SDL_Delay(Uint32(left));
            SDL_PumpEvents();
        } else if (SDL_WaitEventTimeout(&event, int(std::min<long long>(left, 1000)))) {
            handleEvent(event);
        }
    } else {
        SDL_PumpEvents();
    }
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handleEvent(event);
    keyboard_.settle();
    beeper_.releaseIfPlayed();
}

void SdlDevice::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) { // the window's close button, or a lost connection
        endAsked_ = ProgramEnded{0}; // 1 if the display was lost: endAsked() looks at that first
        return;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            picture.redrawWanted = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
        picture.redrawWanted = true;
        break;
    case SDL_RENDER_DEVICE_RESET: // every texture is gone with the device
        if (renderer_ && !createTexture()) {
            std::fprintf(stderr, "cheque12: the graphics device was lost: %s\n", SDL_GetError());
            endAsked_ = ProgramEnded{1};
        }
        break;
    case SDL_SYSWMEVENT:
        noteWindowSystemEvent(event);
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

// Whatever happens to the file, the program goes on; the saver says how it went.
void SdlDevice::savePicture() {
    if (!picture.pixels) return; // nothing drawn yet
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    pictureSaver_.save(*picture.pixels, *picture.palette, cheque_.reference, local);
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
    if (fullscreenWithoutSdl_) { // full screen as it started: SDL does not know it is
        fullscreenWithoutSdl_ = false;
        SDL_Rect place = windowPlace(index);
        unmarkX11Fullscreen(window_);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, place.w, place.h);
        SDL_SetWindowPosition(window_, place.x, place.y);
        SDL_ShowCursor(SDL_ENABLE);
    } else if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) {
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
    picture.redrawWanted = true;
}

void SdlDevice::beep() {
    if (options_.mute) return;
    if (!beeper_.beep()) ringTerminalBell();
}

LocalTime SdlDevice::localTime() {
    return localTimeNow();
}

void SdlDevice::writeTerminal(std::string_view utf8, bool isError) {
    writeToTerminal(utf8, isError);
}

void SdlDevice::closeDisplay() {
    setTerminationWakeUp(nullptr); // before SDL goes, and after any wake-up under way
    beeper_.close();
    // A window destroyed from outside cannot be taken down again: SDL would try, and the
    // window system's refusal would end the program with a screenful of text.
    if (!displayLost()) {
        imageWindow_.reset();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoStarted_) SDL_Quit();
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    videoStarted_ = false;
}


