// Players by name and from the command line.
#include "hosts/common/players_from_options.hpp"

#include "players/computer_player.hpp"
#include "players/pilot.hpp"

namespace hosts::common {

std::unique_ptr<keys::KeySource> player_source(std::string_view name, const game::GameState& state,
                                               int player, bool answers_prompts) {
  // Each cycle's computer has its own seed, so the two sides of a
  // computer-against-computer game do not draw the same chances.
  std::unique_ptr<players::Pilot> pilot =
      players::make_pilot(name, static_cast<std::uint32_t>(player));
  if (!pilot) return nullptr;
  return std::make_unique<players::ComputerPlayer>(state, player, std::move(pilot),
                                                   answers_prompts);
}

ExtraPlayers players_from_options(const PlayerChoice& options, const game::GameState& state) {
  ExtraPlayers players;
  if (options.computer.empty()) return players;
  const bool both = options.computer == "both";
  const std::string level = options.level.empty() ? "normal" : options.level;
  for (int player = 1; player <= 2; ++player) {
    if (both || options.computer == std::to_string(player)) {
      // In the attract mode one of the two answers the prompts, so each
      // prompt gets one key.
      players.sources.push_back(player_source(level, state, player, both && player == 1));
    }
  }
  players.attract_mode = both;
  players.title = (both ? "computer vs computer (" : "you vs computer (") + level + ")";
  if (options.computer == "1") players.title = "computer vs you (" + level + ")";
  return players;
}

}  // namespace hosts::common
