// FNV-1a over the display's state, field by field.
#include "online/display_hash.hpp"

namespace online {

namespace {

// The XOR comes before the multiplication, as FNV-1a has it, so the order of the bytes counts and
// not just their values.
class Fnv {
 public:
  void add(std::uint64_t value) {
    // Shifting takes the lowest byte first on every machine, so the result doesn't depend on byte
    // order. The value 1 goes in as one byte 1 and seven zeros, and each zero still multiplies the
    // hash.
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xff;
      hash_ *= 0x100000001b3ULL;
    }
  }
  void add_byte(std::uint8_t value) {
    hash_ ^= value;
    hash_ *= 0x100000001b3ULL;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t display_hash(const services::Display& display) {
  Fnv fnv;
  fnv.add(static_cast<std::uint64_t>(display.screen()));
  fnv.add(static_cast<std::uint64_t>(display.width()));
  fnv.add(static_cast<std::uint64_t>(display.cursor_row()));
  fnv.add(static_cast<std::uint64_t>(display.cursor_column()));
  fnv.add(display.text_colour().attribute());
  fnv.add(display.key_line_shown() ? 1 : 0);
  fnv.add(display.cursor_visible() ? 1 : 0);
  for (int y = 0; y < services::Display::kPixelHeight; ++y) {
    for (int x = 0; x < services::Display::kPixelWidth; ++x) fnv.add_byte(display.pixel(x, y));
  }
  for (int row = 1; row <= services::Display::kRows; ++row) {
    // Runs to kMaxColumns whatever width() says, so cells beyond the current width would count
    // too. Rows and columns start at 1, pixels at 0.
    for (int column = 1; column <= services::Display::kMaxColumns; ++column) {
      const services::TextCell& cell = display.cell(row, column);
      fnv.add_byte(static_cast<std::uint8_t>(cell.character));
      fnv.add_byte(cell.attribute);
    }
  }
  return fnv.value();
}

}  // namespace online
