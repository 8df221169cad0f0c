// What a reference bot hears and says: the protocol's lines read into a
// picture and two cycles, and the answer written back. Nothing here knows
// the game beyond what docs/bots.md tells any bot's author.
#pragma once

#include <array>
#include <cstdint>

namespace refbot {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

// Directions as the protocol numbers them; y grows downward.
enum Direction { kUp = 1, kRight = 2, kDown = 3, kLeft = 4 };
inline int dx_of(int direction) {
  return direction == kRight ? 1 : (direction == kLeft ? -1 : 0);
}
inline int dy_of(int direction) {
  return direction == kDown ? 1 : (direction == kUp ? -1 : 0);
}
inline int left_of(int direction) {
  return direction == kUp ? kLeft : direction - 1;
}
inline int right_of(int direction) {
  return direction == kLeft ? kUp : direction + 1;
}

struct Cycle {
  int x = 0;
  int y = 0;
  int direction = kRight;
  int speed = 2;
};

// The screen, one byte a pixel (colour 0 is free).
class Picture {
 public:
  bool free(int x, int y) const {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight && pixels_[index(x, y)] == 0;
  }
  void set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[index(x, y)] = colour;
  }
  // The 3x3 trail block a cycle leaves centred on (x, y).
  void stamp(int x, int y) {
    for (int oy = -1; oy <= 1; ++oy) {
      for (int ox = -1; ox <= 1; ++ox) set(x + ox, y + oy, 1);
    }
  }
  static int index(int x, int y) { return y * kWidth + x; }
  const std::uint8_t* data() const { return pixels_.data(); }

 private:
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
};

// One step of a cycle: it turns to `direction` (or keeps on), moves by its
// speed, and the game probes the one pixel beyond its new centre. Returns
// whether that pixel is free; `cycle` has moved either way.
inline bool move(const Picture& picture, Cycle& cycle) {
  cycle.x += dx_of(cycle.direction) * cycle.speed;
  cycle.y += dy_of(cycle.direction) * cycle.speed;
  return picture.free(cycle.x + dx_of(cycle.direction), cycle.y + dy_of(cycle.direction));
}

// The key that points cycle `player` (1 or 2) in `direction`.
char direction_key(int player, int direction);

// A bot's mind: told of each round, asked at each step.
class Brain {
 public:
  virtual ~Brain() = default;
  virtual void new_round(int /*player*/) {}
  // The key to type (a direction key of `player`), or 0 for none.
  virtual char decide(const Picture& picture, const Cycle& you, const Cycle& opponent,
                      int player) = 0;
};

// Reads the protocol on standard input until it ends, answering every step
// on standard output. Returns the program's exit status.
int run_bot(Brain& brain);

}  // namespace refbot
