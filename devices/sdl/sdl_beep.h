#pragma once
// The beep after each pattern: a short soft-edged tone through the sound card.
#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <vector>

inline constexpr double kBeepSeconds = 0.2;
inline constexpr double kBeepHertz = 800.0;

// The beep's samples at this rate, mono: a sine that swells in and dies away, so it
// starts and ends without a click.
std::vector<std::int16_t> beepTone(int sampleRate);

// Plays the beep on the default audio output, opened at the first beep and kept.
class SdlBeeper {
  public:
    SdlBeeper() = default;
    ~SdlBeeper();
    SdlBeeper(const SdlBeeper&) = delete;
    SdlBeeper& operator=(const SdlBeeper&) = delete;

    // Queues the tone and returns at once; false when there is no audio output to use.
    bool beep();
    void close();

  private:
    bool open();

    enum class State { unopened, open, unavailable } state_ = State::unopened;
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::int16_t> tone_;
};
