// The PC keyboard as the game sees it: a bounded type-ahead of keystrokes,
// oldest first, and the break note, which is kept apart from the buffer.
// Hosts type into it; the game takes keys only through poll_key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace services {

// A key string: "" for no key, one character for an ordinary key, two
// characters (code 0, then the scan code) for an extended key.
using KeyString = std::string;

// One keystroke as the keyboard delivers it. Code 0 marks an extended key,
// whose meaning is in the scan code.
struct Keystroke {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;

  static Keystroke character(std::uint8_t code) { return {code, 0}; }
  static Keystroke extended(std::uint8_t scan) { return {0, scan}; }
  KeyString key_string() const;
  bool operator==(const Keystroke&) const = default;
};

// Code of the one-character key string a poll returns after the break key.
inline constexpr std::uint8_t kBreakCode = 3;

class Keyboard {
 public:
  static constexpr std::size_t kTypeAheadCapacity = 15;

  // Adds a keystroke at the back of the type-ahead. Returns false and drops
  // the keystroke when the buffer is full, as the PC did.
  bool type(Keystroke keystroke);
  // Sets the break note. (The machine also silences the speaker.)
  void set_break_note() { break_note_ = true; }
  // Clears the break note and says whether it was set.
  bool take_break_note();
  bool break_note() const { return break_note_; }
  std::size_t waiting() const { return type_ahead_.size(); }

  // The poll: the break note first (as code 3), then the oldest keystroke,
  // else "". Never waits.
  KeyString poll();

 private:
  std::deque<Keystroke> type_ahead_;
  bool break_note_ = false;
};

}  // namespace services
