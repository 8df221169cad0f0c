// The menu in the window: what the window's keys, text, pointer (a mouse,
// or a finger, which SDL turns into the mouse's presses) mean
// to the menu while it is open. The menu itself is hosts::common's
// MenuModel; its picture is drawn over the held game's (menu_picture.hpp),
// and a gamepad's menu keys are common::menu_key_for_pad (pad_map.hpp).
//
// Pure: it reads only the event data handed in and never calls SDL.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>

#include "hosts/common/menu_model.hpp"
#include "services/keyboard.hpp"

namespace hosts::sdl {

// The menu key a key press gives: the arrows, Enter (and the space bar),
// Esc, Backspace; nullopt for keys whose text the menu takes instead
// (digits, letters) or that mean nothing there.
std::optional<common::MenuKey> menu_key_for(SDL_Keycode symbol);

// Hands text typed (UTF-8) to `menu`, a character at a time; returns the
// first outcome that is not Stay, or Stay.
common::MenuOutcome type_into_menu(common::MenuModel& menu, std::string_view utf8);

}  // namespace hosts::sdl
