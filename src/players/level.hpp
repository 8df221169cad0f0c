// The computer's levels, by name as the command line gives them.
#pragma once

#include <optional>
#include <string_view>

namespace players {

enum class Level { Easy, Normal, Hard };

// "easy", "normal" or "hard"; nullopt for anything else.
std::optional<Level> parse_level(std::string_view name);
const char* level_name(Level level);

}  // namespace players
