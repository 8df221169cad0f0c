// Iterative-deepening alpha-beta over joint moves on the step model.
#include "players/planner.hpp"

#include <algorithm>
#include <array>

#include "players/long_view.hpp"

namespace players {

namespace {

constexpr double kWin = 1e6;
constexpr double kPerStep = 100;       // a later crash is a lesser loss
constexpr double kCellValue = 4.5;     // steps of life a 3x3 cell gives at speed 1
constexpr double kSpeedWhenAlone = 3;  // when walled apart, slower lasts longer
constexpr double kHugWalls = 2;        // when alone, fill along walls
constexpr double kTightLane = 6;       // when alone, lay lanes close together
constexpr int kMaxStepsPerPly = 8;
// The share of a line's value that its position after the next joint move
// has; the rest comes from further down the line.
constexpr double kNow = 0.2;
// How many times the leaves of one depth the next is expected to cost: about
// the moves of a ply alone, and about a third of the joint moves (after the
// cuts) against an opponent.
constexpr int kGrowthAlone = 5;
constexpr int kGrowthAgainst = 10;

// How many of the two pixels 2 to each side of the centre are taken.
int tight_sides(const Board& board, const ModelCycle& cycle) {
  const bool across = cycle.direction == game::kUp || cycle.direction == game::kDown;
  const int dx = across ? 2 : 0;
  const int dy = across ? 0 : 2;
  return (board.free(cycle.x + dx, cycle.y + dy) ? 0 : 1) +
         (board.free(cycle.x - dx, cycle.y - dy) ? 0 : 1);
}

int turned_left(int direction) {
  return direction == game::kUp ? game::kLeft : direction - 1;
}
int turned_right(int direction) {
  return direction == game::kLeft ? game::kUp : direction + 1;
}

// Value, for the player at `me`, of a step in which these probes hit.
double crash_value(const StepResult& result, int me, int elapsed) {
  const bool mine = me == 0 ? result.player1_hit : result.player2_hit;
  const bool theirs = me == 0 ? result.player2_hit : result.player1_hit;
  if (mine && theirs) return -kWin / 2;
  if (mine) return -kWin + kPerStep * elapsed;
  return kWin - kPerStep * elapsed;
}

}  // namespace

char key_for(Action action, const ModelCycle& cycle, int player) {
  const CycleKeys& keys = keys_of(player);
  switch (action) {
    case Action::TurnLeft:
      return keys.direction_key(turned_left(cycle.direction));
    case Action::TurnRight:
      return keys.direction_key(turned_right(cycle.direction));
    case Action::Faster:
      return cycle.speed < 3 ? keys.faster : 0;
    case Action::Slower:
      return cycle.speed > 1 ? keys.slower : 0;
    case Action::None:
      break;
  }
  return 0;
}

int Planner::actions_for(const ModelCycle& cycle, bool speed_keys, Action* out) const {
  int count = 0;
  out[count++] = Action::None;
  out[count++] = Action::TurnLeft;
  out[count++] = Action::TurnRight;
  if (speed_keys && cycle.speed < 3) out[count++] = Action::Faster;
  if (speed_keys && cycle.speed > 1) out[count++] = Action::Slower;
  return count;
}

double Planner::key_cost(Action action) const {
  switch (action) {
    case Action::TurnLeft:
    case Action::TurnRight:
      return settings_.turn_cost +
             (steps_since_turn_ <= kQuickTurnSteps ? settings_.quick_turn_cost : 0.0);
    case Action::Faster:
    case Action::Slower:
      return settings_.speed_cost;
    case Action::None:
      break;
  }
  return 0;
}

bool Planner::mine_first(int steps_from_now) const {
  if (order_ == KeyOrder::OpponentFirst) return false;
  return (steps_from_now % 2 == 0) == mine_first_at_root_;
}

bool Planner::play_ply(Position& position, Action mine, Action theirs, int elapsed, StepUndo* undo,
                       int& steps_played, double& value) {
  const int them = 1 - me_;
  char my_key = key_for(mine, position.cycles[static_cast<std::size_t>(me_)], me_ + 1);
  char their_key = key_for(theirs, position.cycles[static_cast<std::size_t>(them)], them + 1);
  steps_played = 0;
  for (int step = 0; step < settings_.steps_per_ply; ++step) {
    const int from_now = elapsed + step;
    // Right now the type-ahead is empty and the opponent has had its say
    // already, unless the turn is ours and it is asked after us.
    const bool they_may_type = from_now > 0 || mine_first(0);
    char key = 0;
    if (my_key != 0 && (mine_first(from_now) || their_key == 0 || !they_may_type)) {
      key = my_key;
      my_key = 0;
    } else if (their_key != 0 && they_may_type) {
      key = their_key;
      their_key = 0;
    }
    const StepResult result = position.step(key, &undo[step]);
    ++steps_played;
    if (result.crashed()) {
      value = crash_value(result, me_, elapsed + step + 1);
      return true;
    }
  }
  return false;
}

double Planner::evaluate(Position& position) {
  ++leaves_;
  ++leaves_total_;
  const ModelCycle& mine = position.cycles[static_cast<std::size_t>(me_)];
  const ModelCycle& theirs = position.cycles[static_cast<std::size_t>(1 - me_)];
  if (!settings_.territory) return kCellValue * meter_.reach_of(position.board, mine);
  const Territory territory = measure(position);
  const int m = me_;
  const int t = 1 - me_;
  if (!territory.separated) {
    return kCellValue * (territory.owned[m] - territory.owned[t]);
  }
  double value = kCellValue * (territory.reach[m] - territory.reach[t]) -
                 kSpeedWhenAlone * (mine.speed - 1) + kSpeedWhenAlone * (theirs.speed - 1) -
                 kHugWalls * open_neighbours(position.board, mine);
  if (settings_.careful_filling) {
    // Room that can be used: every pocket but the last is lost. And lanes
    // laid 2 pixels apart, the closest the probe allows, waste nothing: run
    // with the pixel 2 to a side taken.
    value -= kCellValue *
             (std::max(0, territory.dead_ends[m] - 1) - std::max(0, territory.dead_ends[t] - 1));
    value += kTightLane * tight_sides(position.board, mine);
  }
  return value;
}

Territory Planner::measure(Position& position) {
  if (!settings_.long_view) return meter_.measure(position.board, position.cycles);
  const HeadsClosedAround closed(position.board, position.cycles);
  return meter_.measure(position.board, position.cycles);
}

double Planner::search_ply(Position& position, int depth, double alpha, double beta, int elapsed) {
  const int them = 1 - me_;
  Action my_actions[6];
  Action their_actions[6];
  const int my_count = actions_for(position.cycles[static_cast<std::size_t>(me_)],
                                   settings_.own_speed_keys, my_actions);
  int their_count = 1;
  their_actions[0] = Action::None;
  if (opponent_matters_) {
    their_count = actions_for(position.cycles[static_cast<std::size_t>(them)],
                              settings_.opponent_speed_keys, their_actions);
  }
  double best = -2 * kWin;
  for (int i = 0; i < my_count; ++i) {
    double worst = 2 * kWin;
    for (int j = 0; j < their_count; ++j) {
      if (out_of_budget_) return best > -2 * kWin ? best : 0;
      StepUndo undo[kMaxStepsPerPly];
      int steps = 0;
      double value = 0;
      if (!play_ply(position, my_actions[i], their_actions[j], elapsed, undo, steps, value)) {
        if (depth <= 1) {
          value = evaluate(position);
          if (leaves_ > settings_.leaf_budget) out_of_budget_ = true;
        } else {
          value = deeper(position, depth, std::max(alpha, best), std::min(beta, worst),
                         elapsed + steps);
        }
      }
      for (int s = steps - 1; s >= 0; --s) position.undo(undo[s]);
      worst = std::min(worst, value);
      // The opponent already has an answer at least this bad for us.
      if (worst <= std::max(alpha, best)) break;
    }
    best = std::max(best, worst);
    if (best >= beta) break;
  }
  return best;
}

double Planner::deeper(Position& position, int depth, double alpha, double beta, int elapsed) {
  // A line is worth a little of where it stands now and mostly of where it
  // leads, so of two lines that end alike the one that gets there sooner wins
  // (a gap taken now rather than put off until it is out of reach).
  const double here = evaluate(position);
  if (leaves_ > settings_.leaf_budget) out_of_budget_ = true;
  const double later = search_ply(position, depth - 1, (alpha - kNow * here) / (1 - kNow),
                                  (beta - kNow * here) / (1 - kNow), elapsed);
  return kNow * here + (1 - kNow) * later;
}

void Planner::rule_out_pockets(Position& position) {
  for (bool& allowed : allowed_) allowed = true;
  if (settings_.pocket_cap <= 0) return;
  const Action turns[3] = {Action::None, Action::TurnLeft, Action::TurnRight};
  int room[3] = {0, 0, 0};
  int best = 0;
  for (int i = 0; i < 3; ++i) {
    ModelCycle& cycle = position.cycles[static_cast<std::size_t>(me_)];
    StepUndo undo;
    const StepResult result = position.step(key_for(turns[i], cycle, me_ + 1), &undo);
    const bool mine_hit = me_ == 0 ? result.player1_hit : result.player2_hit;
    if (!mine_hit) {
      // From the pixel just beyond the stamp the move laid.
      const ModelCycle& moved = position.cycles[static_cast<std::size_t>(me_)];
      const int dx =
          moved.direction == game::kRight ? 2 : (moved.direction == game::kLeft ? -2 : 0);
      const int dy = moved.direction == game::kDown ? 2 : (moved.direction == game::kUp ? -2 : 0);
      room[i] = pixel_room_.count(position.board, moved.x + dx, moved.y + dy, settings_.pocket_cap);
    }
    position.undo(undo);
    best = std::max(best, room[i]);
  }
  // Only beside open ground: where every way is short of room the search
  // knows better (a line thinner than the speed can be stepped over, which
  // no count of pixels sees).
  if (best < settings_.pocket_cap) return;
  for (int i = 0; i < 3; ++i) allowed_[static_cast<int>(turns[i])] = 2 * room[i] >= best;
  allowed_[static_cast<int>(Action::Faster)] = allowed_[static_cast<int>(Action::None)];
  allowed_[static_cast<int>(Action::Slower)] = allowed_[static_cast<int>(Action::None)];
}

Planner::Line Planner::search_root(Position& position, int depth, Action first_try) {
  Action actions[6];
  const int count = actions_for(position.cycles[static_cast<std::size_t>(me_)],
                                settings_.own_speed_keys, actions);
  // The previous depth's choice first, so the cuts come early.
  std::stable_partition(actions, actions + count, [&](Action a) { return a == first_try; });
  Line best{-3 * kWin, Action::None};
  const int them = 1 - me_;
  Action their_actions[6];
  int their_count = 1;
  their_actions[0] = Action::None;
  if (opponent_matters_) {
    their_count = actions_for(position.cycles[static_cast<std::size_t>(them)],
                              settings_.opponent_speed_keys, their_actions);
  }
  for (int i = 0; i < count; ++i) {
    if (!allowed_[static_cast<int>(actions[i])]) continue;
    double worst = 2 * kWin;
    for (int j = 0; j < their_count && !out_of_budget_; ++j) {
      StepUndo undo[kMaxStepsPerPly];
      int steps = 0;
      double value = 0;
      if (!play_ply(position, actions[i], their_actions[j], 0, undo, steps, value)) {
        if (depth <= 1) {
          value = evaluate(position);
          if (leaves_ > settings_.leaf_budget) out_of_budget_ = true;
        } else {
          value = deeper(position, depth, best.value, worst, steps);
        }
      }
      for (int s = steps - 1; s >= 0; --s) position.undo(undo[s]);
      worst = std::min(worst, value);
      if (worst <= best.value) break;
    }
    if (out_of_budget_) break;
    const double value = worst - key_cost(actions[i]);
    if (value > best.value) best = {value, actions[i]};
  }
  return best;
}

char Planner::choose(Position& position, int player, const PlanSettings& settings, KeyOrder order,
                     long long step, int steps_since_turn) {
  settings_ = settings;
  steps_since_turn_ = steps_since_turn;
  order_ = order;
  // Two computers take turns: player 1's on odd steps.
  mine_first_at_root_ = (step % 2 == 1) == (player == 1);
  settings_.steps_per_ply = std::clamp(settings_.steps_per_ply, 1, kMaxStepsPerPly);
  me_ = player - 1;
  // Once the two are walled apart nothing the opponent does reaches us: the
  // search is then ours alone, and goes deeper for the same work.
  opponent_matters_ =
      settings.opponent_replies && !meter_.measure(position.board, position.cycles).separated;
  rule_out_pockets(position);
  Action chosen = Action::None;
  if (!allowed_[static_cast<int>(chosen)]) {
    chosen = allowed_[static_cast<int>(Action::TurnLeft)] ? Action::TurnLeft : Action::TurnRight;
  }
  leaves_ = 0;
  int last_depth_leaves = 0;
  for (int depth = 1; depth <= std::max(1, settings.plies); ++depth) {
    // The first depth always finishes, whatever the budget. A deeper one is
    // begun only when it looks affordable (it costs some times the leaves of
    // the one before), and dropped if it runs out anyway: the last finished
    // depth decides.
    const int growth = opponent_matters_ ? kGrowthAgainst : kGrowthAlone;
    if (depth > 1 && leaves_ + growth * last_depth_leaves > settings.leaf_budget) break;
    out_of_budget_ = false;
    settings_.leaf_budget = depth == 1 ? 1 << 30 : settings.leaf_budget;
    const int leaves_before = leaves_;
    const Line line = search_root(position, depth, chosen);
    if (out_of_budget_) break;
    last_depth_leaves = leaves_ - leaves_before;
    chosen = line.action;
    // A forced loss or win is as clear as it gets.
    if (line.value <= -kWin / 2 || line.value >= kWin / 2) break;
  }
  return key_for(chosen, position.cycles[static_cast<std::size_t>(me_)], player);
}

}  // namespace players
