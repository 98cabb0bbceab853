/*
 * Shows a Picture in a window, turns window events into a queue of keys, and paces the program's
 * passes. present remembers where the pixels and palette are and which version they have; redraw
 * copies them to the window when the version shown differs. Events are pumped inside present,
 * endOfPass and takeKey, so the window responds only while the program keeps calling them. Closing
 * it ends the process from within whichever call pumped that event.
 */
#include "display/sdl_device.h"

#include "display/key_translation.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::size_t kKeyQueueLimit = 15; // a PC keyboard buffer's worth
constexpr auto kPassPeriod = std::chrono::nanoseconds(1'000'000'000 / 300); // 300 passes a second

// One byte from a terminal without waiting for a line; false if there is none to read.
bool readTerminalKey() {
    if (!isatty(STDIN_FILENO)) return false;
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    // Without ICANON the byte arrives before Enter is pressed, and VMIN 1 with VTIME 0 makes the
    // read block until there is one.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char byte;
    bool got = read(STDIN_FILENO, &byte, 1) == 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return got;
}

} // namespace

SdlDevice::~SdlDevice() { closeDisplay(); }

bool SdlDevice::startVideo() {
    if (!videoStarted_) {
        // Set before SDL_Init, or SDL would catch SIGINT and SIGTERM and turn them into quit
        // events instead of letting Ctrl-C act directly.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        videoStarted_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    return videoStarted_;
}

bool SdlDevice::isMonochrome() {
    SDL_DisplayMode mode;
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    return SDL_BITSPERPIXEL(mode.format) < 4;
}

bool SdlDevice::openDisplay() {
    if (window_) return true;
    if (!startVideo()) return false;
    // The largest whole-number scale of 640 x 480 that fits the usable desktop.
    int scale = 1;
    SDL_Rect usable;
    // A usable area of 1920 x 1050 gives 2: 1280 x 960 fits, 1920 x 1440 does not. Unreadable
    // bounds leave 1.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (kScreenWidth * (scale + 1) <= usable.w && kScreenHeight * (scale + 1) <= usable.h)
            ++scale;
    }
    // SDL reads this hint when a texture is created, so it must come before that.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow("cheque12", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kScreenHeight * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return false;
    // With whole-number scaling, resizing adds borders rather than uneven pixels: an output of
    // 1500 x 1000 shows the picture at 1280 x 960.
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (!texture_) return false;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        refreshPeriod_ = std::chrono::nanoseconds(1'000'000'000 / mode.refresh_rate);
    SDL_StartTextInput();
    return true;
}

void SdlDevice::present(const Picture& picture) {
    pixels_ = &picture.pixels;
    palette_ = &picture.palette;
    latestVersion_ = picture.version;
    // Runs before the version check, so an expose event handled here can force a repaint in this
    // same call.
    handleEvents(0);
    if (shownVersion_ == latestVersion_) return;
    // At most one picture a display refresh; a later call shows what is left.
    if (Clock::now() - lastShown_ < refreshPeriod_) return;
    redraw();
}

void SdlDevice::redraw() {
    if (!texture_ || !pixels_) return;
    void* target;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return;
    std::uint32_t colours[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
        // Spreads the palette's 0-63 over 0-255, rounding down: 63 gives 255 and 32 gives 129.
        auto eight = [](std::uint8_t level) { return std::uint32_t(level * 255 / 63); };
        const Rgb6& c = (*palette_)[a];
        colours[a] = 0xFF000000u | eight(c.red) << 16 | eight(c.green) << 8 | eight(c.blue);
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(target) + y * pitch);
        const std::uint8_t* source = &(*pixels_)[y * kScreenWidth];
        for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    // A failed lock returns before this, leaving the versions unequal, so a later call tries
    // again.
    shownVersion_ = latestVersion_;
    lastShown_ = Clock::now();
}

// Passes advance at a steady rate on the monotonic clock; a late pass is not made up for.
void SdlDevice::endOfPass() {
    auto now = Clock::now();
    nextPass_ += kPassPeriod;
    // A deadline up to four periods past, about 13 ms, is kept, and the next passes skip their
    // sleep until they catch up; beyond that the schedule restarts from now.
    if (nextPass_ < now - 4 * kPassPeriod) nextPass_ = now;
    while ((now = Clock::now()) < nextPass_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextPass_ - now);
        if (left.count() >= 1) handleEvents(0);
        std::this_thread::sleep_until(nextPass_);
    }
    handleEvents(0);
}

std::string SdlDevice::takeKey() {
    // Nothing waiting: rest a few milliseconds in the event wait rather than spin.
    if (keys_.empty()) handleEvents(5);
    // The refresh limit is not applied here: a program waiting for a key may not present again,
    // and a picture that present held back would stay unseen.
    if (shownVersion_ != latestVersion_) redraw();
    if (keys_.empty()) return "";
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
}

void SdlDevice::waitForAnyKey() {
    if (window_) {
        while (takeKey().empty()) {
        }
    } else {
        readTerminalKey();
    }
}

void SdlDevice::handleEvents(int waitMilliseconds) {
    SDL_Event event;
    if (!window_) return;
    if (waitMilliseconds > 0) {
        if (!SDL_WaitEventTimeout(&event, waitMilliseconds)) return;
        handleEvent(event);
    }
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SdlDevice::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: end(0); break;
    case SDL_TEXTINPUT:
        for (char byte : keysFromText(event.text.text)) queueKey(std::string(1, byte));
        break;
    case SDL_KEYDOWN:
        if (auto key = keyFromKeyDown(event.key.keysym.sym, event.key.keysym.mod))
            queueKey(*key);
        break;
    case SDL_WINDOWEVENT:
        // The complement of a number never equals it, so the next version check redraws even an
        // unchanged picture.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            shownVersion_ = ~latestVersion_;
        break;
    default: break;
    }
}

void SdlDevice::queueKey(std::string key) {
    if (keys_.size() < kKeyQueueLimit) keys_.push_back(std::move(key));
}

void SdlDevice::beep() {
    if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

LocalTime SdlDevice::localTime() {
    timeval now;
    gettimeofday(&now, nullptr);
    std::tm local;
    localtime_r(&now.tv_sec, &local);
    // Hundredths since midnight: 13:05:09.25 is 47109 seconds, so 4710925.
    int hundredths = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                     int(now.tv_usec / 10000);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hundredths};
}

void SdlDevice::writeTerminal(std::string_view utf8, bool isError) {
    FILE* stream = isError ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void SdlDevice::closeDisplay() {
    // Texture, renderer, window: each goes before what it was made from. The cleared handles make
    // a second call do nothing.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
}

void SdlDevice::end(int status) {
    // std::exit does not unwind the callers' locals, so a device living there would not reach its
    // destructor; the display is closed here instead.
    closeDisplay();
    std::fflush(stdout);
    std::exit(status);
}
