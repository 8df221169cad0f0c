// The computer as players of a run: one cycle's, or both taking turns (a
// demonstration, which also answers the prompts), by level. Shared by every
// host, the page's among them (which has no bots: see
// players_from_options.hpp for the desktop's whole cast).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.hpp"
#include "keys/key_source.hpp"

namespace hosts::common {

// One player by name for `player` (1 or 2): "easy", "normal", "hard" (the
// computer) or "baseline" (the sparring bot). nullptr for an unknown name.
// `in_pair`: it will take turns with another such player (ComputerPair).
std::unique_ptr<keys::KeySource> player_source(std::string_view name, const game::GameState& state,
                                               int player, bool answers_prompts = false,
                                               bool in_pair = false);

// Two players by name that take turns at the polls, player 1's first on odd
// steps (for the attract mode and the tournament). nullptr if either name is
// unknown.
std::unique_ptr<keys::KeySource> pair_source(std::string_view player1, std::string_view player2,
                                             const game::GameState& state,
                                             bool answers_prompts = false);

struct ComputerPlayers {
  std::vector<std::unique_ptr<keys::KeySource>> sources;  // player 1's first
  std::string title;                                      // "you vs computer (hard)"; "" for none
  bool attract_mode = false;                              // the computer plays both
};

// The computer on the cycles `computer` names ("1", "2", "both"; anything
// else: none) at `level` ("easy", "normal", "hard"; empty: normal).
ComputerPlayers computer_players(std::string_view computer, std::string_view level,
                                 const game::GameState& state);

}  // namespace hosts::common
