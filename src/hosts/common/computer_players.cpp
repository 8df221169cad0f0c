// The computer players by name and by the cycles they steer.
#include "hosts/common/computer_players.hpp"

#include "players/computer_player.hpp"
#include "players/pilot.hpp"

namespace hosts::common {

std::unique_ptr<keys::KeySource> player_source(std::string_view name, const game::GameState& state,
                                               int player, bool answers_prompts, bool in_pair) {
  // Each cycle's computer has its own seed, so the two sides of a
  // computer-against-computer game do not draw the same chances.
  std::unique_ptr<players::Pilot> pilot =
      players::make_pilot(name, static_cast<std::uint32_t>(player));
  if (!pilot) return nullptr;
  return std::make_unique<players::ComputerPlayer>(
      state, player, std::move(pilot), answers_prompts,
      in_pair ? players::KeyOrder::Alternating : players::KeyOrder::OpponentFirst);
}

std::unique_ptr<keys::KeySource> pair_source(std::string_view player1, std::string_view player2,
                                             const game::GameState& state, bool answers_prompts) {
  std::unique_ptr<keys::KeySource> first = player_source(player1, state, 1, answers_prompts, true);
  std::unique_ptr<keys::KeySource> second = player_source(player2, state, 2, false, true);
  if (!first || !second) return nullptr;
  return std::make_unique<players::ComputerPair>(state, std::move(first), std::move(second));
}

ComputerPlayers computer_players(std::string_view computer, std::string_view level,
                                 const game::GameState& state) {
  ComputerPlayers players;
  const std::string shown_level = level.empty() ? "normal" : std::string(level);
  if (computer == "both") {
    // The two take turns at the polls; player 1's answers the prompts, so
    // each prompt gets one key.
    players.sources.push_back(pair_source(shown_level, shown_level, state, true));
    players.title = "computer vs computer (" + shown_level + ")";
    players.attract_mode = true;
  } else if (computer == "1" || computer == "2") {
    const int player = computer == "1" ? 1 : 2;
    players.sources.push_back(player_source(shown_level, state, player));
    players.title =
        std::string(player == 1 ? "computer vs you" : "you vs computer") + " (" + shown_level + ")";
  }
  if (!players.sources.empty() && !players.sources.front()) players.sources.clear();
  return players;
}

}  // namespace hosts::common
