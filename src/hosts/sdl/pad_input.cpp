// Pads opened and closed as SDL reports them, and their presses as keys.
#include "hosts/sdl/pad_input.hpp"

#include <SDL.h>

namespace hosts::sdl {

// Turns SDL's game controller events into keystrokes for the game and messages about pads coming
// and going. handle opens an added pad and appends it to pads_; later events find it there by its
// instance id. Its index in that list, together with computer_cycle_, decides which cycle it
// steers, so the order of pads_ matters. Buttons go through the pad map, while the left stick goes
// through the pad's own StickDirections, which lives as long as its entry.
PadInput::PadInput(const common::PadMap& map, int computer_cycle)
    : map_(map), computer_cycle_(computer_cycle) {
  // Pads already plugged in arrive as "added" events too, once the event
  // loop runs; nothing to open here.
}

// pads_ owns the open controllers, so this object must go before SDL's game controller part is
// shut down.
PadInput::~PadInput() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

int PadInput::index_of(SDL_JoystickID instance) const {
  for (std::size_t i = 0; i < pads_.size(); ++i) {
    if (pads_[i].instance == instance) return static_cast<int>(i);
  }
  return -1;
}

std::string PadInput::player_text(int index) const {
  const int cycle = common::cycle_for_pad(index, computer_cycle_);
  return cycle == 0 ? "steers nobody" : "player " + std::to_string(cycle);
}

// An empty Result still means the event was a pad's and is dealt with; only nullopt leaves it to
// the caller.
std::optional<PadInput::Result> PadInput::handle(const SDL_Event& event) {
  Result result;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // For an added pad, which is a device index; in the removal, button and axis events it is
      // the instance id. The two must not be mixed.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (controller == nullptr) return result;
      const SDL_JoystickID instance =
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      // SDL counts openings of the same pad, so closing here drops only the extra one and the
      // stored controller stays open.
      if (index_of(instance) >= 0) {
        // Already ours (SDL may report a pad twice at start-up).
        SDL_GameControllerClose(controller);
        return result;
      }
      const char* name = SDL_GameControllerName(controller);
      pads_.push_back({controller, instance, name != nullptr ? name : "gamepad", {}});
      const int index = static_cast<int>(pads_.size()) - 1;
      result.message = "pad connected: " + pads_.back().name + " (" + player_text(index) + ")";
      return result;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const int index = index_of(event.cdevice.which);
      if (index < 0) return result;
      // The message is built first, because the name goes with the erased entry.
      result.message = "pad disconnected: " + pads_[static_cast<std::size_t>(index)].name;
      SDL_GameControllerClose(pads_[static_cast<std::size_t>(index)].controller);
      // Later pads move down one place and may change cycle: when pad 0 leaves, pad 1 becomes
      // index 0.
      pads_.erase(pads_.begin() + index);
      return result;
    }
    case SDL_CONTROLLERBUTTONDOWN: {
      const int index = index_of(event.cbutton.which);
      if (index < 0) return result;
      // Set before the map is asked, so a button without a keystroke still counts as a press.
      result.pressed = true;
      const char* button = SDL_GameControllerGetStringForButton(
          static_cast<SDL_GameControllerButton>(event.cbutton.button));
      if (button == nullptr) return result;
      if (const std::optional<services::Keystroke> keystroke =
              map_.keystroke(button, common::cycle_for_pad(index, computer_cycle_))) {
        result.keystrokes.push_back(*keystroke);
      }
      return result;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int index = index_of(event.caxis.which);
      if (index < 0) return result;
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX &&
          event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
        return result;
      }
      Pad& pad = pads_[static_cast<std::size_t>(index)];
      // The event reports one axis, but a direction needs both, so the current values are read
      // from the controller.
      const int x = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTX);
      const int y = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY);
      const std::optional<common::CycleRole> pushed = pad.stick.move(x, y);
      const int cycle = common::cycle_for_pad(index, computer_cycle_);
      if (pushed && cycle != 0) {
        result.pressed = true;
        result.keystrokes.push_back(common::game_key(cycle, *pushed));
      }
      return result;
    }
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return result;
    default:
      return std::nullopt;
  }
}

// Only game controllers are numbered, so a plain joystick listed first does not take "pad 1".
// Nothing is opened; names come from the device index.
std::string describe_connected_pads() {
  std::string text;
  int count = 0;
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (!SDL_IsGameController(device)) continue;
    const char* name = SDL_GameControllerNameForIndex(device);
    ++count;
    text += "pad " + std::to_string(count) + ": " + (name != nullptr ? name : "gamepad") +
            (count <= 2 ? " (player " + std::to_string(count) + ")" : " (steers nobody)") + "\n";
  }
  return text;
}

}  // namespace hosts::sdl
