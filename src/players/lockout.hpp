// Room to run when locked out. The game takes one key a step for both
// players, and a person's key (or a bot's) goes first: an opponent that
// types a key every step keeps every one of ours out, for as long as it
// likes. Whatever course and speed our cycle has when that begins is the
// one it keeps, so a course is only as safe as its straight run: the steps
// it lasts with no key of ours getting in.
//
// Once the two are walled apart this is what can lose a won round: the
// opponent, dying in a small room of its own, turns every step, while we,
// with far the larger room, run at a wall and cannot turn. Its room says
// how long it can go on living, and so how long any lockout can last: a
// course that outlasts it is safe, and the key that takes such a course is
// best typed while the poll is still free.
//
// Plain arithmetic on a Board; no allocation.
#pragma once

#include "players/step_model.hpp"

namespace players {

// Steps `cycle` lasts running straight on at its speed before its probe
// finds something, counted up to `cap` (the picture as it stands: trails
// yet to be laid are not seen).
int straight_run(const Board& board, ModelCycle cycle, int cap);

// How many steps of straight run a first key should leave once walled apart.
struct LockoutOutlook {
  int most_steps = 0;  // never ask for more than this
  // An opponent whose room lasts it fewer steps than this, or one whose
  // room is `outlast_ratio` times smaller than ours (when more than 0),
  // is outlasted: keep a run longer than it lives.
  int outlast_below = 0;
  int outlast_ratio = 0;
};

// The straight run to keep, in steps (0: none), given the cells of each
// room as the territory measure sees them and the opponent's speed.
int run_to_keep(const LockoutOutlook& outlook, int my_cells, int their_cells, int their_speed);

// Of the courses after[i] that the allowed first keys i would give, keeps
// allowed only those whose straight run lasts `steps`; when none does, all:
// there the look-ahead knows better.
void keep_courses_that_run(const Board& board, const ModelCycle* after, int count, int steps,
                           bool* allowed);

}  // namespace players
