// How keys are spelt in text: the `key` argument of a script, and a bot's
// answer. One character stands for itself ("D", "8", "#"); control, cursor
// and function keys have names ("Enter", "Up", "F1"); anything else is
// code:N (one character of code N) or ext:N (an extended key, scan code N).
// Names are matched without regard to case; a lone character never is.
//
// Pure text and keystrokes: depends on the keyboard's types alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/keyboard.hpp"

namespace keys {

// The keystroke that `spelling` names ("D", "Enter", "F1", "code:200",
// "ext:72"); nullopt when it names none. "Break" is not a keystroke (the
// break key is a note beside the type-ahead), so it gives nullopt too.
std::optional<services::Keystroke> keystroke_from_spelling(std::string_view spelling);

// The canonical spelling of a keystroke: a printable character as it stands,
// else its name, else code:N or ext:N. Reading it back gives the same
// keystroke.
std::string spelling_of(services::Keystroke keystroke);

}  // namespace keys
