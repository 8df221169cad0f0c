// The display state as JSON, for `dump` commands, --final-dump and bug
// reports. Field order and layout are fixed so dumps diff cleanly:
//
//   screen       "graphics" or "text"
//   width        text columns (40 on the graphics screen)
//   cursor       [row, column], both from 1
//   key_line     whether the function-key line is shown
//   text_colour  [foreground 0..15, background 0..7, blink true/false]
//   graphics:    pixels      200 strings of 320 digits "0".."3", top row first
//   text:        rows        25 strings of `width` characters
//                attributes  25 arrays of `width` bytes, blink*128 + background*16 + foreground
//
// Reads a Display and nothing else; writes no file itself.
#pragma once

#include <string>

#include "services/display.hpp"

namespace hosts::common {

// The dump of `display`, ending in a line end.
std::string display_dump_json(const services::Display& display);

}  // namespace hosts::common
