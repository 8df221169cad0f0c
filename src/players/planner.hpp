// The computer's look-ahead: a search over both players' keys on the step
// model, scored at its horizon by territory (the cells each cycle reaches
// before the other) or, once the two are walled apart, by the room each
// has left to fill.
//
// A ply is one joint move lasting a few steps: this player picks a key (or
// none), then the opponent answers knowing it, the cautious assumption.
// The game takes one key a step for both players: a key that loses the poll
// to the other's waits for the next step, as in the type-ahead. Alpha-beta
// cuts the opponent's answers short once one of them refutes a move.
//
// The work is a fixed number of evaluated leaves: iterative deepening goes
// one joint move deeper at a time, and a depth that would take the leaves
// of the whole decision past the budget is dropped, so a decision never
// depends on how fast the machine is. Deterministic: no clock, no chance.
#pragma once

#include <cstdint>

#include "players/pixel_room.hpp"
#include "players/step_model.hpp"
#include "players/territory.hpp"

namespace players {

// What a player can do with one key, relative to its cycle. Every key
// changes its own cycle's course or speed: the computer never types a key
// whose only effect would be to take the step's one poll from the other.
enum class Action : std::uint8_t { None, TurnLeft, TurnRight, Faster, Slower };

// Whose key a poll takes when both players want one. A person's keys come
// first (the window takes them before any source is asked); two computers
// take turns, player 1 first on odd steps of a round (ComputerPair).
enum class KeyOrder : std::uint8_t { OpponentFirst, Alternating };

// The key string (one character) that does `action` for `player` (1 or 2)
// whose cycle is `cycle`; 0 for None or a speed key that would change nothing.
char key_for(Action action, const ModelCycle& cycle, int player);

struct PlanSettings {
  int plies = 1;                    // deepest look-ahead, in joint moves
  int steps_per_ply = 3;            // steps one joint move lasts
  int leaf_budget = 100;            // leaves evaluated per decision at most
  bool opponent_replies = true;     // search the opponent's turns (else it keeps on)
  bool opponent_speed_keys = true;  // ... and its speed keys
  bool own_speed_keys = true;       // whether it changes its own speed
  bool territory = true;            // score by who reaches first; else by own room only
  bool careful_filling = false;     // when alone, count pockets and pack lanes tight
  // Leaves measured with the long view (long_view.hpp): each head reaches
  // its ground only through the cell ahead.
  bool long_view = false;
  // What a key costs, in the units of a line's value (a cell is 4.5): a
  // person runs straight and turns for a reason, and does not turn back a
  // step or two after turning unless a crash is at stake.
  double turn_cost = 0;
  double quick_turn_cost = 0;  // a turn within kQuickTurnSteps of the last
  double speed_cost = 0;
  // When more than 0: where some first key leaves the cycle this many free
  // pixels to run in or more, a first key that leaves it less than half as
  // many is not played, whatever the look-ahead says: that move enters a
  // pocket.
  int pocket_cap = 0;
};

// A turn this soon after the last one is a jog.
inline constexpr int kQuickTurnSteps = 3;

class Planner {
 public:
  // The key `player` (1 or 2) should type before this step's poll, or 0.
  // `position` is walked and restored: it is the same when this returns.
  // `step` is the number of the step about to be played (its poll comes
  // next); with Alternating order it says whose turn the poll is.
  // `steps_since_turn`: steps since this player's cycle last turned.
  char choose(Position& position, int player, const PlanSettings& settings,
              KeyOrder order = KeyOrder::OpponentFirst, long long step = 1,
              int steps_since_turn = 1 << 20);
  // Leaves evaluated since construction (for benchmarks).
  std::uint64_t leaves_evaluated() const { return leaves_total_; }

 private:
  struct Line {
    double value = 0;
    Action action = Action::None;
  };
  Line search_root(Position& position, int depth, Action first_try);
  double search_ply(Position& position, int depth, double alpha, double beta, int elapsed);
  // The value of a line that goes on from here for `depth - 1` more moves.
  double deeper(Position& position, int depth, double alpha, double beta, int elapsed);
  // Plays one joint move; returns true when a step crashed (value set).
  bool play_ply(Position& position, Action mine, Action theirs, int elapsed, StepUndo* undo,
                int& steps_played, double& value);
  double evaluate(Position& position);
  // The territory of a leaf, with the long view when it is on.
  Territory measure(Position& position);
  int actions_for(const ModelCycle& cycle, bool speed_keys, Action* out) const;
  // What typing `action` now costs.
  double key_cost(Action action) const;
  // Whether this player's key wins the poll `steps_from_now` steps on.
  bool mine_first(int steps_from_now) const;
  // Marks in allowed_ the first keys that lead into no pocket.
  void rule_out_pockets(Position& position);

  TerritoryMeter meter_;
  PixelRoom pixel_room_;
  bool allowed_[5] = {true, true, true, true, true};  // by Action
  PlanSettings settings_;
  int me_ = 0;  // index 0 or 1 of the deciding player
  int steps_since_turn_ = 1 << 20;
  bool opponent_matters_ = true;
  KeyOrder order_ = KeyOrder::OpponentFirst;
  bool mine_first_at_root_ = false;
  int leaves_ = 0;
  bool out_of_budget_ = false;
  std::uint64_t leaves_total_ = 0;
};

}  // namespace players
