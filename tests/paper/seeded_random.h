#pragma once
// The channel's random numbers: the same seed gives the same capture with every compiler
// and C++ library (the standard distributions are each library's own).
#include <cmath>
#include <cstdint>
#include <numbers>

namespace channel {

class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    // splitmix64
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) * 0x1.0p-53; } // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    int whole(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); } // [low, high]
    bool chance(double probability) { return unit() < probability; }
    double normal() { // Box-Muller
        const double u = 1.0 - unit(), v = unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
    }

  private:
    std::uint64_t state_;
};

} // namespace channel
