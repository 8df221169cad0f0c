// The title screen with its instructions question, and the instructions page.
// Both are text on the 40x25 grid of the graphics screen that StartUp left
// cleared; they draw nothing else and know nothing of the rounds that follow.
#pragma once

#include <string_view>

#include "services/keyboard.hpp"
#include "services/machine.hpp"

namespace game {

// Writes the title, credits and version, asks the question on row 12 and
// returns the answer key string.
services::KeyString title_screen(services::Machine& pc);

// True for the two answers that ask for the instructions, "Y" and "y".
bool asks_for_instructions(std::string_view answer);

// Clears the screen, writes the instructions from row 1, the prompt on row
// 24 and returns whatever key string closes the page.
services::KeyString instructions_page(services::Machine& pc);

}  // namespace game
