// Type-ahead and break note of the emulated keyboard.
#include "services/keyboard.hpp"

namespace services {

KeyString Keystroke::key_string() const {
  if (code != 0) return KeyString(1, static_cast<char>(code));
  // An extended key with scan 72 becomes the two characters 0 and 72. The brace list gives the
  // string its length, so the leading zero stays in it as a character.
  return KeyString{'\0', static_cast<char>(scan)};
}

bool Keyboard::type(Keystroke keystroke) {
  if (type_ahead_.size() >= kTypeAheadCapacity) return false;
  type_ahead_.push_back(keystroke);
  return true;
}

bool Keyboard::take_break_note() {
  const bool was_set = break_note_;
  break_note_ = false;
  return was_set;
}

KeyString Keyboard::poll() {
  // Taking the note first leaves the buffer untouched, so keystrokes typed before a break still
  // come out, in order, from later polls.
  if (take_break_note()) return KeyString(1, static_cast<char>(kBreakCode));
  if (type_ahead_.empty()) return {};
  const Keystroke oldest = type_ahead_.front();
  type_ahead_.pop_front();
  return oldest.key_string();
}

}  // namespace services
