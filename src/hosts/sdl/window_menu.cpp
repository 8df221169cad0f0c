// The window's keys and pads as the menu's keys.
#include "hosts/sdl/window_menu.hpp"

namespace hosts::sdl {

std::optional<common::MenuKey> menu_key_for(SDL_Keycode symbol) {
  switch (symbol) {
    case SDLK_UP:
      return common::MenuKey::Up;
    case SDLK_DOWN:
      return common::MenuKey::Down;
    case SDLK_LEFT:
      return common::MenuKey::Left;
    case SDLK_RIGHT:
      return common::MenuKey::Right;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      return common::MenuKey::Enter;
    case SDLK_ESCAPE:
      return common::MenuKey::Back;
    case SDLK_BACKSPACE:
      return common::MenuKey::Backspace;
    default:
      return std::nullopt;
  }
}

common::MenuOutcome type_into_menu(common::MenuModel& menu, std::string_view utf8) {
  for (const char c : utf8) {
    // Only ASCII means anything to the menu (an address, a digit).
    if (static_cast<unsigned char>(c) >= 0x80) continue;
    const common::MenuOutcome outcome = menu.text(c);
    if (outcome.kind != common::MenuOutcome::Kind::Stay) return outcome;
  }
  return {};
}

}  // namespace hosts::sdl
