// The copy and its difference with the screen.
#include "bots/picture_copy.hpp"

namespace bots {

namespace {
constexpr int kWidth = services::Display::kPixelWidth;
constexpr int kHeight = services::Display::kPixelHeight;
}  // namespace

void PictureCopy::take(const services::Display& display) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      pixels_[static_cast<std::size_t>(y * kWidth + x)] = display.pixel(x, y);
    }
  }
}

// Updates the copy while comparing, so each change is reported once: a second call with the screen
// unchanged returns an empty list.
std::vector<ChangedPixel> PictureCopy::changes(const services::Display& display) {
  std::vector<ChangedPixel> changed;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // A reference into the row-by-row copy, indexed as take() fills it; assigning through it
      // below is what brings the copy up to date.
      std::uint8_t& kept = pixels_[static_cast<std::size_t>(y * kWidth + x)];
      const std::uint8_t now = display.pixel(x, y);
      if (now == kept) continue;
      changed.push_back({x, y, now});
      kept = now;
    }
  }
  return changed;
}

}  // namespace bots
