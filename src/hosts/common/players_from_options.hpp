// The key sources the command line asks for besides the person at the
// keyboard (or the script): the computer player for one cycle or both, and
// bots (--bot N COMMAND). One place, so that the headless runner, the window
// and the tournament make the same players from the same words.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bots/bot_player.hpp"
#include "game/game_state.hpp"
#include "hosts/common/computer_players.hpp"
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
  // The bots among the sources (owned there): what went wrong with them,
  // and their end when the run is over.
  std::vector<bots::BotPlayer*> bots;
};

// What the command line (--computer, --level, --bot, --bot-timeout) asks for.
struct PlayerChoice {
  std::string computer;  // the cycles it steers: "1", "2" or "both"; empty for none
  std::string level;     // its level; empty for "normal"
  // Bots: (cycle 1 or 2, command run through /bin/sh -c); at most one a
  // cycle, and none on the computer's.
  std::vector<std::pair<int, std::string>> bots;
  int bot_timeout_ms = 2000;  // how long a waited-for bot may take to answer
  // Asked while a bot is waited for (bots::BotSettings::while_waiting).
  std::function<void()> while_waiting_for_bots;
};

// A bot's program could not be started; what() names the bot and says why.
class BotStartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The players `choice` asks for, reading `state` (which must outlive them).
// Bots go at `bot_pace` (a headless run waits for them, the window never
// does) and warn on `bot_warnings`, which must outlive them. Throws
// BotStartError.
ExtraPlayers players_from_options(const PlayerChoice& choice, const game::GameState& state,
                                  bots::BotPace bot_pace = bots::BotPace::WaitForAnswers,
                                  std::ostream& bot_warnings = std::cerr);

}  // namespace hosts::common
