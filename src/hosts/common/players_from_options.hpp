// The key sources the command line asks for besides the person at the
// keyboard (or the script): the computer player for one cycle or both. One
// place, so that the headless runner, the window and the tournament make
// the same players from the same words.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.hpp"
#include "keys/key_source.hpp"

namespace hosts::common {

struct ExtraPlayers {
  // In the order a host adds them: player 1's first.
  std::vector<std::unique_ptr<keys::KeySource>> sources;
  // Who plays whom, for a window title: "you vs computer (hard)"; empty
  // when two people play.
  std::string title;
  // Nobody at the keyboard plays: the computer also answers the prompts,
  // and a person ends the demonstration with Esc (or B in play).
  bool attract_mode = false;
};

// What the command line (--computer, --level) asks for.
struct PlayerChoice {
  std::string computer;  // the cycles it steers: "1", "2" or "both"; empty for none
  std::string level;     // its level; empty for "normal"
};

// The players `choice` asks for, reading `state` (which must outlive them).
ExtraPlayers players_from_options(const PlayerChoice& choice, const game::GameState& state);

// One player by name for `player` (1 or 2): "easy", "normal", "hard" (the
// computer) or "baseline" (the sparring bot). nullptr for an unknown name.
std::unique_ptr<keys::KeySource> player_source(std::string_view name, const game::GameState& state,
                                               int player, bool answers_prompts = false);

}  // namespace hosts::common
