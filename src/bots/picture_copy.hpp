// A bot's view of the graphics picture: the copy it was last sent, and what
// has changed on the screen since. Every step line lists the difference
// between the screen and this copy, so a bot that applies the lists to the
// round's picture holds exactly the screen, however many lines it missed.
//
// Reads the Display; changes nothing in it.
#pragma once

#include <cstdint>
#include <vector>

#include "bots/bot_protocol.hpp"
#include "services/display.hpp"

namespace bots {

class PictureCopy {
 public:
  // The whole picture, as the round line sends it.
  void take(const services::Display& display);
  // Every pixel that differs from the copy, top row first and left to
  // right; the copy then matches the screen.
  std::vector<ChangedPixel> changes(const services::Display& display);

 private:
  std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(
      static_cast<std::size_t>(services::Display::kPixelWidth * services::Display::kPixelHeight));
};

}  // namespace bots
