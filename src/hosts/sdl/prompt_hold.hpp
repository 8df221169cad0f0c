// Which answered prompts the window holds for the viewer. When a source (a
// replay, the computer player) answers a prompt at once, the window keeps
// the prompt up a moment first, as a person would take one; but only once a
// prompt, however many keys the source typed there that the game ignored
// (the replay question takes only Y and N). A prompt is known by the display
// revision it waits at: every new prompt draws something, an ignored key
// draws nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace hosts::sdl {

class PromptHold {
 public:
  // A source has answered the prompt showing display revision `revision`:
  // whether the window should hold it now.
  bool hold_now(std::uint64_t revision) {
    if (held_revision_ == revision) return false;
    held_revision_ = revision;
    return true;
  }

 private:
  std::optional<std::uint64_t> held_revision_;
};

}  // namespace hosts::sdl
