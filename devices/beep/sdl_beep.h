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

    // verbose: a missing sound output is said, in one line; otherwise the beep is simply
    // not heard, as is normal on a machine without a sound card.
    explicit SdlBeeper(bool verbose = false) : verbose_(verbose) {}
    ~SdlBeeper();
    SdlBeeper(const SdlBeeper&) = delete;
    SdlBeeper& operator=(const SdlBeeper&) = delete;

    // Queues the tone and returns at once; false when there is no audio output to use.
    bool beep();
    // When the output should be looked at again to be given back; nullopt while closed.
    std::optional<Clock::time_point> releaseDue() const;
    // Gives the output back if the tone has played by now.
    void releaseIfPlayed();
    void close();

  private:
    bool open();

    bool verbose_;
    enum class State { closed, open, unavailable } state_ = State::closed;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> tone_;
    Clock::time_point releaseAt_{};
};
