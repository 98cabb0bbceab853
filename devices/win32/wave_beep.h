#pragma once
// The beep after each pattern through Windows' waveOut. The output is opened for each beep
// and given back once the tone has played, so a program waiting for a key holds no sound
// device open.
#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class WaveBeeper {
  public:
    using Clock = std::chrono::steady_clock;

    // verbose: a missing sound output is said, in one line; otherwise the beep is simply
    // not heard.
    explicit WaveBeeper(bool verbose = false) : verbose_(verbose) {}
    ~WaveBeeper();
    WaveBeeper(const WaveBeeper&) = delete;
    WaveBeeper& operator=(const WaveBeeper&) = delete;

    // Starts the tone and returns at once; false when there is no sound output.
    bool beep();
    // When to look again whether the tone has played; nullopt while nothing plays.
    std::optional<Clock::time_point> releaseDue() const;
    // Gives the output back if the tone has played by now.
    void releaseIfPlayed();
    void close();

  private:
    bool verbose_;
    HWAVEOUT output_ = nullptr;
    WAVEHDR header_{};
    std::vector<std::int16_t> tone_;
    Clock::time_point releaseAt_{};
    bool unavailable_ = false; // found missing once, then never tried again
};
