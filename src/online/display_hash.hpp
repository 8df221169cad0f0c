// A hash of everything a display shows (screen, picture, text cells,
// cursor, colours, key line), for comparing two games at a prompt.
#pragma once

#include <cstdint>

#include "services/display.hpp"

namespace online {

std::uint64_t display_hash(const services::Display& display);

}  // namespace online
