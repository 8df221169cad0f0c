// The window's gamepads, through SDL's game controller API: pads plugged in
// before or during play are opened (and let go when unplugged), and each
// press becomes the key string of the pad's cycle, which the window types
// into the type-ahead like a key of its keyboard. Which cycle a pad steers
// and what each button does come from hosts::common's pad map.
#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/pad_map.hpp"
#include "services/keyboard.hpp"

namespace hosts::sdl {

class PadInput {
 public:
  // `computer_cycle`: 0 when two people play, 1 or 2 when the computer
  // steers that cycle, 3 when it steers both. SDL's game controller part
  // must have been started.
  PadInput(const common::PadMap& map, int computer_cycle);
  ~PadInput();
  PadInput(const PadInput&) = delete;
  PadInput& operator=(const PadInput&) = delete;

  // What one event meant, if it was a pad's.
  struct Result {
    std::vector<services::Keystroke> keystrokes;  // for the type-ahead
    bool pressed = false;                         // a button went down (ends a pause)
    std::string message;                          // a pad came or went, for the title
  };
  // Handles `event` if it is a pad's; nullopt otherwise.
  std::optional<Result> handle(const SDL_Event& event);

  int connected() const { return static_cast<int>(pads_.size()); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    std::string name;
    common::StickDirections stick;
  };
  // The pad's place among those plugged in, or -1.
  int index_of(SDL_JoystickID instance) const;
  std::string player_text(int index) const;

  common::PadMap map_;
  int computer_cycle_;
  std::vector<Pad> pads_;
};

// The pads connected now, one line each, for --pads ("" when there are none).
std::string describe_connected_pads();

}  // namespace hosts::sdl
