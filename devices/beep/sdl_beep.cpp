#include "devices/beep/sdl_beep.h"

#include "devices/posix/terminal.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>

namespace {

// The output is given back this long after the tone has left the queue: the sound
// card's own buffer still holds its end.
constexpr auto kReleaseMargin = std::chrono::milliseconds(150);

} // namespace

SdlBeeper::~SdlBeeper() {
    close();
}

bool SdlBeeper::open() {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained;
    bool started;
    {
        // Without a sound card the sound libraries explain it at length on standard error.
        QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (started) device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    }
    if (device_ == 0) {
        if (verbose_) std::fprintf(stderr, "cheque12: no sound: %s\n", SDL_GetError());
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (tone_.empty() || int(tone_.size()) != int(std::lround(kBeepSeconds * obtained.freq)))
        tone_ = beepTone(obtained.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool SdlBeeper::beep() {
    if (state_ == State::closed) state_ = open() ? State::open : State::unavailable;
    if (state_ != State::open) return false;
    // A beep still sounding is enough; beeps never pile up.
    if (SDL_GetQueuedAudioSize(device_) == 0) {
        SDL_QueueAudio(device_, tone_.data(), Uint32(tone_.size() * sizeof tone_[0]));
        releaseAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(kBeepSeconds)) +
                     kReleaseMargin;
    }
    return true;
}

std::optional<SdlBeeper::Clock::time_point> SdlBeeper::releaseDue() const {
    if (state_ != State::open) return std::nullopt;
    return releaseAt_;
}

void SdlBeeper::releaseIfPlayed() {
    if (state_ != State::open || Clock::now() < releaseAt_) return;
    if (SDL_GetQueuedAudioSize(device_) != 0) {
        releaseAt_ = Clock::now() + kReleaseMargin; // the output is slow: look again
        return;
    }
    close();
}

void SdlBeeper::close() {
    if (state_ == State::open) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (state_ != State::unavailable) state_ = State::closed;
    device_ = 0;
}
