// The key map's names for the keys of the window's keyboard, by their place
// (SDL's scan codes), so that a map means the same on any layout. Pure.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>

namespace hosts::sdl {

// The key map's name of the key at `scancode` ("W", "KP8", "Up",
// "RightCtrl"), or nullopt for a key a map cannot name.
std::optional<std::string_view> physical_key_name(SDL_Scancode scancode);

// The modifier bits (SDL_Keymod) that the key named `name` sets while held,
// 0 for a key that is no modifier.
Uint16 modifier_bits_of(std::string_view name);

}  // namespace hosts::sdl
