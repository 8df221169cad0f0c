// The type-ahead sink: types into the machine and tells the listener.
#include "keys/key_source.hpp"

namespace keys {

bool TypeAhead::type(const services::Keystroke& keystroke) {
  // The listener hears a dropped key too: a replay drops it the same way.
  const bool taken = machine_.type_key(keystroke);
  if (listener_ != nullptr) listener_->key_typed(keystroke);
  return taken;
}

void TypeAhead::press_break() {
  machine_.press_break();
  if (listener_ != nullptr) listener_->break_pressed();
}

}  // namespace keys
