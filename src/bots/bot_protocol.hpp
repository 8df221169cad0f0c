// The bot protocol's lines. We write one JSON object a line; a bot answers
// each step with one key spelling or "-". docs/bots.md is the bot author's
// account of the same; keep the two in step.
//
//   {"event":"round","round":R,"player":N,"scores":[P1,P2],"pixels":[200 x "0123..."]}
//   {"event":"step","step":S,"you":{...},"opponent":{...},"changed":[[x,y,c],...]}
//       where a cycle is {"x":X,"y":Y,"direction":D,"speed":V}
//   {"event":"crash","crasher":C,"scores":[P1,P2]}
//
// Pure text: depends on the game's small types and the display alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.hpp"
#include "services/display.hpp"
#include "services/keyboard.hpp"

namespace bots {

struct ChangedPixel {
  int x = 0;
  int y = 0;
  int colour = 0;
  bool operator==(const ChangedPixel&) const = default;
};

// Each line ends in "\n".
std::string round_line(long long round, int player, const game::MatchScores& scores,
                       const services::Display& display);
std::string step_line(long long step, const game::Cycle& you, const game::Cycle& opponent,
                      const std::vector<ChangedPixel>& changed);
std::string crash_line(int crasher, const game::MatchScores& scores);

// A bot's answer to a step, read from its line (line end taken off already).
struct Answer {
  enum class Kind {
    NoKey,      // "-"
    Key,        // `keystroke`
    Break,      // "Break": a key spelling, but not a keystroke
    Malformed,  // no key spelling at all; `problem` says why
  };
  Kind kind = Kind::NoKey;
  services::Keystroke keystroke{};
  std::string problem;
};

// Blanks around the answer and a carriage return at its end are allowed.
Answer read_answer(std::string_view line);

// Whether `keystroke` steers or paces cycle `player` (1 or 2): W Z A D Q E
// for player 1, 8 2 4 6 7 9 for player 2.
bool is_own_key(int player, const services::Keystroke& keystroke);

// The answer as a bot's author would recognise it in a message: printable
// text as it stands, anything else as \xNN, cut short after 40 bytes.
std::string shown_answer(std::string_view line);

}  // namespace bots
