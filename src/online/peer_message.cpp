/*
 * Turns a LockstepError into the line a run ends with: a foreign key first, then differing games,
 * known by the error's opening words, and otherwise nonsense.
 */
#include "online/peer_message.hpp"

namespace online {

std::string reason_for_refusal(const std::string& sender, const LockstepError& error) {
  if (const auto* foreign = error.foreign_key()) {
    return sender + " sent a key for cycle " + std::to_string(foreign->cycle) + " (" +
           static_cast<char>(foreign->keystroke.code) + ")";
  }
  const std::string what = error.what();
  if (what.starts_with("the two games differ")) {
    return what + "; the trace and the recording are kept";
  }
  return sender + " sent nonsense (" + what + ")";
}

}  // namespace online
