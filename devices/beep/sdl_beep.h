#pragma once
// The beep after each pattern: a short soft-edged tone through the sound card.
#include "devices/beep/beep_tone.h"

#include <SDL2/SDL_audio.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// Plays the beep on the default audio output. The output is opened for each beep and
// given back once the tone has played: an open output keeps a thread busy writing
// silence, many times a second, for as long as the program waits for a key.
class SdlBeeper {
  public:
    using Clock = std::chrono::steady_clock;

    SdlBeeper() = default;
    ~SdlBeeper();
    SdlBeeper(const SdlBeeper&) = delete;
    SdlBeeper& operator=(const SdlBeeper&) = delete;

    // Queues the tone and returns at once; false when there is no audio output to use
    // (said once on standard error, in one line).
    bool beep();
    // When the output should be looked at again to be given back; nullopt while closed.
    std::optional<Clock::time_point> releaseDue() const;
    // Gives the output back if the tone has played by now.
    void releaseIfPlayed();
    void close();

  private:
    bool open();

    enum class State { closed, open, unavailable } state_ = State::closed;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> tone_;
    Clock::time_point releaseAt_{};
};
