// The game's random numbers: a 24-bit linear congruential generator that
// starts from the same state in every run, so every run shows the same
// series of arenas. Never reseeded.
#pragma once

#include <cstdint>

namespace services {

class RandomUnitGenerator {
 public:
  static constexpr std::uint32_t kStartState = 5;
  static constexpr std::uint32_t kModulus = 1u << 24;

  // The next value r, 0 <= r < 1, exactly state / 2^24 (24 bits fit a float).
  float next() {
    state_ = static_cast<std::uint32_t>((214'013ull * state_ + 1'744'579ull) % kModulus);
    return static_cast<float>(state_) / static_cast<float>(kModulus);
  }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace services
